#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/accounts/AccountStoreObserver.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/results/AnyDataLoader.hpp"
#include "core/results/AnyResultItemPinner.hpp"
#include "core/support/Cancellable.hpp"
#include "core/support/DisplayText.hpp"
#include "viewmodels/search/FoldedNameIndex.hpp"
#include "viewmodels/search/QueryMatcher.hpp"
#include "viewmodels/search/SearchViewModelBase.hpp"

#include <QHash>
#include <QList>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace mirevale {

// The state and logic of one result tab over one result kind: loads the
// whole list through the loader, keeps it, filters and orders it by the
// query, and carries out the result actions. See SearchViewModelBase for what
// QML uses; the C++ operations below follow the same rules.
//
// Filtering is fast at a hundred thousand results: each name is folded and
// split once when the results arrive (and reused by id when a later list
// holds the same name), the display order is worked out once per list, and a
// keystroke only compares folded prefixes along that order.
//
// Ids are unique in `items`: a list that names one result twice (GitLab lists
// a merge request assigned to you and awaiting your review twice) keeps the
// first copy, so selection by id and pins see one result.
template <class Item>
requires ResultItem<Item> && Pinnable<Item>
class SearchViewModel final : public SearchViewModelBase, public AccountStoreObserver {
public:
    using Section = typename Item::Section;

    // Registers with the account store (held weakly there) and loads nothing.
    SearchViewModel(std::shared_ptr<AccountStore> accountStore, AnyDataLoader<Item> dataLoader,
                    AnyResultItemPinner<Item> pinStore, HideWindow hideWindow, Services services,
                    QObject* parent = nullptr)
        : SearchViewModelBase(std::move(hideWindow), std::move(services), parent)
        , accountStore_(std::move(accountStore))
        , dataLoader_(std::move(dataLoader))
        , pinStore_(std::move(pinStore)) {
        accountStore_->addObserver(this);
    }

    // The loaded results, in the order the loader delivered them.
    const QList<Item>& items() const { return items_; }
    // Replaces the loaded results (the first copy of each id is kept). Only a
    // list that differs announces a change; the list then filters again.
    void setItems(QList<Item> items) {
        if (keepsEveryName(items))
            return;
        QHash<QString, int> rowOfID;
        items = withoutRepeatedIDs(std::move(items), rowOfID);
        replaceItems(std::move(items), std::move(rowOfID));
    }

    // The filtered results, in display order; a copy.
    QList<Item> filteredItems() const {
        QList<Item> result;
        result.reserve(qsizetype(filteredRows_.size()));
        for (const int row : filteredRows_)
            result.append(filteredSource_[row]);
        return result;
    }
    const Item& filteredItem(int position) const {
        return filteredSource_[filteredRows_[std::size_t(position)]];
    }
    int filteredCount() const override { return int(filteredRows_.size()); }
    int itemCount() const override { return int(items_.size()); }

    void load(bool reloadCache) override {
        logger().notice("load results (loader: %{public}s, reload cache: %{bool,public}d)",
                        AnyDataLoader<Item>::typeName(), reloadCache);
        cancellable_.cancel();
        const quint64 generation = ++loadGeneration_;
        setLoading();
        auto buffer = std::make_shared<QList<Item>>();
        const QPointer<SearchViewModel> self(this);
        cancellable_ =
            dataLoader_.load(reloadCache)
                .subscribeOn(services().backgroundQueue)
                .receiveOn(services().mainQueue)
                .sink(
                    [self, generation, buffer](QList<Item> list) {
                        if (!self || self->loadGeneration_ != generation)
                            return;
                        self->logger().info("received results");
                        buffer->append(std::move(list));
                    },
                    [self, generation, buffer](std::optional<AnyError> failure) {
                        if (self && self->loadGeneration_ == generation)
                            self->complete(generation, std::move(*buffer), std::move(failure));
                    });
    }

    void accountStoreDidUpdate(const QList<Account>&) override { load(true); }

    // The results of `items` that match the query, in loaded order.
    QList<Item> search(const QString& query) const {
        QList<Item> result;
        forEachMatch(query, LoadedOrder{qsizetype(items_.size())},
                     [&](int row) { result.append(items_[row]); });
        return result;
    }

    void filter(const QString& query) override {
        std::vector<int> rows;
        rows.reserve(items_.size());
        forEachMatch(query, displayOrder_, [&](int row) { rows.push_back(row); });
        showFiltered(std::move(rows));
    }

    // The sections of the filtered results, in display order.
    QList<Section> sections() const {
        QList<Section> found;
        for (const int row : filteredRows_) {
            const Section section = filteredSource_[row].section();
            if (!found.contains(section))
                found.append(section);
        }
        std::stable_sort(found.begin(), found.end(), [](const Section& a, const Section& b) {
            return a.sortOrder() < b.sortOrder();
        });
        return found;
    }

    // The filtered results are in section order, so each section is one run.
    QStringList sectionNames() const override {
        QStringList names;
        std::optional<Section> last;
        for (const int row : filteredRows_) {
            const Section section = filteredSource_[row].section();
            if (last && *last == section)
                continue;
            last = section;
            names.append(section.rawValue());
        }
        return names;
    }

    // The filtered results of one section, in display order.
    QList<Item> items(const Section& section) const {
        QList<Item> result;
        for (const int row : filteredRows_)
            if (filteredSource_[row].section() == section)
                result.append(filteredSource_[row]);
        return result;
    }

    std::optional<int> selectedItemIndex() const {
        const int position = selectedIndex();
        return position < 0 ? std::nullopt : std::optional<int>(position);
    }

    std::optional<Item> selectedItem() const {
        const auto position = selectedItemIndex();
        return position ? std::optional<Item>(filteredItem(*position)) : std::nullopt;
    }

    void selectItem(int index) override {
        setSelectedItemID(inFilteredRange(index) ? std::optional<QString>(filteredItem(index).id)
                                                 : std::nullopt);
    }

    void hoverItem(const std::optional<Item>& item) {
        setHoveredItemID(item ? std::optional<QString>(item->id) : std::nullopt);
    }
    void hoverItemAt(int index) override {
        hoverItem(inFilteredRange(index) ? std::optional<Item>(filteredItem(index)) : std::nullopt);
    }

    void navigate(int offset) override {
        const auto position = selectedItemIndex();
        if (!position) {
            logger().debug("selected item not found, switch to first item");
            setSelectedItemID(filteredRows_.empty() ? std::nullopt
                                                    : std::optional<QString>(filteredItem(0).id));
            return;
        }
        const qint64 target = qint64(*position) + offset;
        if (target < 0 || target >= qint64(filteredRows_.size()))
            return;
        const Item& item = filteredItem(int(target));
        logger().debug("navigate to item (id: %{public}s, url: %{private}s)", item.id, item.url);
        setSelectedItemID(item.id);
    }

    void openSelectedItem() override {
        const auto item = selectedItem();
        if (!item)
            return;
        logger().info("open selected result item (id: %{public}s, url: %{private}s)", item->id,
                      item->url);
        if (hideWindow())
            hideWindow()();
        if (!item->open(*services().urlOpener))
            logRefusedAddress("open", *item);
    }

    // Copies what opening would open, in its normal form, so that no text of
    // the provider's but a web address reaches the clipboard.
    void copySelectedItemURL() override {
        const auto item = selectedItem();
        if (!item)
            return;
        logger().info("copy url of selected result item (id: %{public}s, url: %{private}s)",
                      item->id, item->url);
        const auto address = resultItemWebAddress(item->url);
        if (!address) {
            logRefusedAddress("copy", *item);
            return;
        }
        // Replacing the clipboard's contents clears whatever else it held.
        services().clipboard->setText(address->toString(QUrl::FullyEncoded));
    }

    // Sets the pinned flag of the loaded result equal to `item` in every field
    // (its pinned flag included); nothing when there is none.
    void pin(const Item& item) { setPinned(item, true); }
    void unpin(const Item& item) { setPinned(item, false); }

    void pinItemAt(int index) override {
        if (inFilteredRange(index))
            pin(filteredItem(index));
    }
    void unpinItemAt(int index) override {
        if (inFilteredRange(index))
            unpin(filteredItem(index));
    }

    void togglePinAt(int index) override {
        if (!inFilteredRange(index))
            return;
        const Item item = filteredItem(index);
        if (item.pinned) {
            pinStore_.removePin(item);
            unpin(item);
        } else {
            pinStore_.addPin(item);
            pin(item);
        }
    }
    void togglePinOfSelectedItem() override {
        if (const auto position = selectedItemIndex())
            togglePinAt(*position);
    }

protected:
    int positionOfID(const QString& id) const override {
        const auto found = filteredRowOfID_.constFind(id);
        if (found == filteredRowOfID_.constEnd())
            return -1;
        return filteredPositionOfRow_[std::size_t(*found)];
    }

    QVariant filteredData(int position, int role) const override {
        if (!inFilteredRange(position))
            return {};
        const Item& item = filteredItem(position);
        switch (role) {
        case SearchResultListModel::ItemIDRole:
            return item.id;
        case SearchResultListModel::NameRole:
            return DisplayText::line(item.name, DisplayText::textLength);
        case SearchResultListModel::UrlRole:
            return item.url;
        case SearchResultListModel::PinnedRole:
            return item.pinned;
        case SearchResultListModel::SectionNameRole:
            return item.section().rawValue();
        case SearchResultListModel::SectionOrderRole:
            return item.section().sortOrder();
        case SearchResultListModel::SelectedRole:
            return selectedItemID() == item.id;
        case SearchResultListModel::HoveredRole:
            return hoveredItemID() == item.id;
        case SearchResultListModel::RepositoryNameRole:
            if constexpr (requires { item.repositoryName; })
                return DisplayText::line(item.repositoryName, DisplayText::textLength);
            return {};
        case SearchResultListModel::IsOwnerRole:
            if constexpr (requires { item.isOwner; })
                return item.isOwner;
            return {};
        default:
            return {};
        }
    }

private:
    // Rows 0..size-1, for searching in loaded order.
    struct LoadedOrder {
        qsizetype size;
    };

    // What a refused open or copy leaves: the panel as it was, and this line.
    void logRefusedAddress(const char* action, const Item& item) const {
        logger().error("refused to %{public}s the url of result item (id: %{public}s): not a web "
                       "address",
                       action, item.id);
    }

    bool inFilteredRange(int index) const {
        return index >= 0 && std::size_t(index) < filteredRows_.size();
    }

    // The end of a load that is still the current one.
    void complete(quint64 generation, QList<Item> buffer, std::optional<AnyError> failure) {
        if (!failure) {
            logger().info("finished loading results");
            setItems(std::move(buffer));
            setSucceeded();
            return;
        }
        logger().error("failed to load results: %{public}s", failure->description());
        // The results of the accounts that worked; with none, the previous ones stay.
        if (!buffer.isEmpty())
            setItems(std::move(buffer));
        // Failed one turn later, unless another load has replaced this one by then.
        services().mainQueue->async(
            [self = QPointer<SearchViewModel>(this), generation, error = std::move(*failure)] {
                if (self && self->loadGeneration_ == generation)
                    self->setFailed(error);
            });
    }

    // A list with the same ids and names in the same rows (a reload, or the
    // same results with other pins) keeps the folded names and the id index;
    // its rows mean what they meant, so the list can show changes as moves.
    // False when the list needs the full treatment.
    bool keepsEveryName(QList<Item>& items) {
        if (items.size() != items_.size() || items_.isEmpty())
            return false;
        bool equal = true;
        for (qsizetype row = 0; row < items.size(); ++row) {
            const Item& next = std::as_const(items)[row];
            const Item& current = std::as_const(items_)[row];
            if (next.id != current.id || next.name != current.name)
                return false;
            equal = equal && next == current;
        }
        if (!equal) {
            items_ = std::move(items);
            reactToNewItems();
        }
        return true;
    }

    // The first copy of each id, and the row of each id in the result. The
    // list is only copied when an id does come twice.
    static QList<Item> withoutRepeatedIDs(QList<Item> items, QHash<QString, int>& rowOfID) {
        rowOfID.reserve(items.size());
        const QList<Item>& read = items;
        bool repeated = false;
        for (qsizetype row = 0; row < read.size() && !repeated; ++row) {
            const qsizetype before = rowOfID.size();
            int& slot = rowOfID[read[row].id];
            repeated = rowOfID.size() == before;
            slot = int(row);
        }
        if (!repeated)
            return items;
        rowOfID.clear();
        QList<Item> kept;
        kept.reserve(read.size());
        for (const Item& item : read) {
            const qsizetype before = rowOfID.size();
            int& slot = rowOfID[item.id];
            if (rowOfID.size() == before)
                continue;
            slot = int(kept.size());
            kept.append(item);
        }
        return kept;
    }

    void replaceItems(QList<Item> items, QHash<QString, int> rowOfID) {
        if (items == items_)
            return;
        FoldedNameIndex index;
        index.reserve(items.size());
        for (const Item& item : std::as_const(items)) {
            // Names never change: a result already folded is copied, not folded again.
            const auto previous = rowOfID_.constFind(item.id);
            if (previous != rowOfID_.constEnd() &&
                std::as_const(items_)[*previous].name == item.name)
                index.appendFrom(index_, *previous);
            else
                index.append(item.name);
        }
        items_ = std::move(items);
        rowOfID_ = std::move(rowOfID);
        index_ = std::move(index);
        ++itemsEpoch_;
        reactToNewItems();
    }

    void setPinned(const Item& item, bool pinned) {
        const auto row = rowOfID_.constFind(item.id);
        if (row == rowOfID_.constEnd() || !(std::as_const(items_)[*row] == item) ||
            item.pinned == pinned)
            return;
        items_[*row].pinned = pinned;
        reactToNewItems();
    }

    // The list's reaction to new results: filter again, and select the first
    // result when the selected one is gone.
    void reactToNewItems() {
        orderForDisplay();
        emit itemsChanged();
        filter(query());
        if (!selectedItem())
            selectItem(0);
    }

    // The rows of `items` sorted by section order and then rank, loaded order
    // within: a counting pass over the few distinct keys.
    void orderForDisplay() {
        using Key = std::pair<int, int>;
        std::vector<Key> keys;
        keys.reserve(items_.size());
        std::vector<Key> distinct;
        for (const Item& item : items_) {
            const Key key{item.section().sortOrder(), item.sortRank()};
            keys.push_back(key);
            if (std::find(distinct.begin(), distinct.end(), key) == distinct.end())
                distinct.push_back(key);
        }
        std::sort(distinct.begin(), distinct.end());
        std::vector<int> start(distinct.size() + 1, 0);
        std::vector<std::uint32_t> bucket(keys.size());
        for (std::size_t row = 0; row < keys.size(); ++row) {
            const auto found = std::lower_bound(distinct.begin(), distinct.end(), keys[row]);
            bucket[row] = std::uint32_t(found - distinct.begin());
            ++start[bucket[row] + 1];
        }
        std::partial_sum(start.begin(), start.end(), start.begin());
        displayOrder_.assign(keys.size(), 0);
        for (std::size_t row = 0; row < keys.size(); ++row)
            displayOrder_[std::size_t(start[bucket[row]]++)] = int(row);
    }

    // Calls match(row) for each row, in `order`, whose name matches the query.
    template <class Order, class Match>
    void forEachMatch(const QString& query, const Order& order, Match match) const {
        const QStringView trimmed = QueryMatcher::trimmed(query);
        const auto each = [&](auto visit) {
            if constexpr (std::is_same_v<Order, LoadedOrder>) {
                for (int row = 0; row < int(order.size); ++row)
                    visit(row);
            } else {
                for (const int row : order)
                    visit(row);
            }
        };
        if (trimmed.isEmpty()) {
            each(match);
            return;
        }
        logger().debug("search results by query %{private}s", trimmed.toString());
        const FoldedNameIndex::Query words(QueryMatcher::queryWords(trimmed));
        each([&](int row) {
            if (index_.matches(row, words))
                match(row);
        });
    }

    // Makes `rows` (of the current items) the filtered list, and tells the
    // list model as little as describes the change: nothing, changed data, a
    // single moved row (a pin change), or a reset.
    void showFiltered(std::vector<int> rows) {
        const bool sameRows = filteredEpoch_ == itemsEpoch_;
        const bool dataChanged = !filteredSource_.isSharedWith(items_);
        if (sameRows && rows == filteredRows_) {
            filteredSource_ = items_;
            if (dataChanged)
                filteredItemsModel()->rowsChanged(0, int(rows.size()) - 1);
            filterApplied();
            return;
        }
        if (sameRows && rows.size() == filteredRows_.size() && showMove(rows)) {
            filterApplied();
            return;
        }
        filteredItemsModel()->beginReset();
        for (const int row : filteredRows_)
            if (std::size_t(row) < filteredPositionOfRow_.size())
                filteredPositionOfRow_[std::size_t(row)] = -1;
        filteredPositionOfRow_.resize(items_.size(), -1);
        filteredRows_ = std::move(rows);
        for (std::size_t position = 0; position < filteredRows_.size(); ++position)
            filteredPositionOfRow_[std::size_t(filteredRows_[position])] = int(position);
        filteredSource_ = items_;
        filteredRowOfID_ = rowOfID_;
        filteredEpoch_ = itemsEpoch_;
        filteredItemsModel()->endReset();
        filterApplied();
    }

    // One row moved and the rest kept their order: a move the list can animate.
    bool showMove(std::vector<int>& rows) {
        std::size_t first = 0;
        while (rows[first] == filteredRows_[first])
            ++first;
        std::size_t last = rows.size() - 1;
        while (rows[last] == filteredRows_[last])
            --last;
        const auto oldBegin = filteredRows_.begin();
        const auto newBegin = rows.begin();
        int from = -1;
        int to = -1;
        if (filteredRows_[first] == rows[last] &&
            std::equal(oldBegin + first + 1, oldBegin + last + 1, newBegin + first)) {
            from = int(first); // moved down
            to = int(last);
        } else if (filteredRows_[last] == rows[first] &&
                   std::equal(oldBegin + first, oldBegin + last, newBegin + first + 1)) {
            from = int(last); // moved up
            to = int(first);
        } else {
            return false;
        }
        if (!filteredItemsModel()->beginMove(from, to))
            return false;
        filteredRows_ = std::move(rows);
        for (std::size_t position = first; position <= last; ++position)
            filteredPositionOfRow_[std::size_t(filteredRows_[position])] = int(position);
        filteredSource_ = items_;
        filteredItemsModel()->endMove();
        filteredItemsModel()->rowsChanged(std::min(from, to), std::max(from, to));
        return true;
    }

    std::shared_ptr<AccountStore> accountStore_;
    AnyDataLoader<Item> dataLoader_;
    AnyResultItemPinner<Item> pinStore_;
    Cancellable cancellable_;
    quint64 loadGeneration_ = 0;

    // The loaded results, with their folded names and display order.
    QList<Item> items_;
    QHash<QString, int> rowOfID_;
    FoldedNameIndex index_;
    std::vector<int> displayOrder_;
    quint64 itemsEpoch_ = 0; // counts replacements of `items_`; a pin change keeps its rows

    // The filtered list: rows of the results as they were when it was made.
    QList<Item> filteredSource_;
    QHash<QString, int> filteredRowOfID_;
    std::vector<int> filteredRows_;
    std::vector<int> filteredPositionOfRow_; // -1 for rows not shown
    quint64 filteredEpoch_ = 0;
};

using RepositorySearchViewModel = SearchViewModel<Repository>;
using MergeRequestSearchViewModel = SearchViewModel<MergeRequest>;

extern template class SearchViewModel<Repository>;
extern template class SearchViewModel<MergeRequest>;

} // namespace mirevale
