#include "viewmodels/search/SearchViewModelBase.hpp"

#include "core/provider/MirevaleAPIError.hpp"
#include "core/results/DataLoaderError.hpp"
#include "core/support/DisplayText.hpp"
#include "core/support/JoinedError.hpp"
#include "viewmodels/shared/AccountStoreErrorText.hpp"

namespace mirevale {

SearchViewModelBase::SearchViewModelBase(HideWindow hideWindow, Services services, QObject* parent)
    : QObject(parent)
    , hideWindow_(std::move(hideWindow))
    , services_(std::move(services))
    , listModel_(new SearchResultListModel(
          {[this] { return filteredCount(); },
           [this](int position, int role) { return filteredData(position, role); }},
          this)) {}

SearchViewModelBase::Presentation
SearchViewModelBase::presentationFor(State state, bool hasFilteredItems, FailureKind failure) {
    switch (state) {
    case Initial:
        return {ClearContent, false, false};
    case Loading:
        // A reload keeps the results on screen and says so in the bar; with
        // nothing on screen the content area says it.
        return hasFilteredItems ? Presentation{ListContent, true, false}
                                : Presentation{ProgressContent, false, false};
    case Success:
        return {ListContent, false, false};
    case Failed:
        if (failure == FailureKind::noAccounts)
            return {NoAccountsContent, false, false};
        return {ListContent, false, failure == FailureKind::other};
    }
    return {ClearContent, false, false};
}

SearchViewModelBase::ScrollMove SearchViewModelBase::scrollMoveFor(bool hasSelection,
                                                                   int selectedIndex) {
    if (!hasSelection || selectedIndex == 0)
        return ScrollToTop;
    // An id that names no row has nothing to scroll to.
    return selectedIndex > 0 ? ScrollToSelectedRow : KeepScrollPosition;
}

SearchViewModelBase::Presentation SearchViewModelBase::presentation() const {
    FailureKind failure = FailureKind::none;
    if (state_ == Failed)
        failure = failedForNoAccounts() ? FailureKind::noAccounts : FailureKind::other;
    return presentationFor(state_, filteredCount() > 0, failure);
}

void SearchViewModelBase::updatePresentation() {
    const Presentation now = presentation();
    if (now == shownPresentation_)
        return;
    shownPresentation_ = now;
    emit presentationChanged();
}

SearchViewModelBase::ScrollMove SearchViewModelBase::scrollMove() const {
    return scrollMoveFor(selectedItemID_.has_value(), selectedIndex());
}

void SearchViewModelBase::unhoverItem(const QString& id) {
    if (hoveredItemID_ == id)
        setHoveredItemID(std::nullopt);
}

void SearchViewModelBase::refresh() {
    if (content() == ListContent)
        load(true);
}

void SearchViewModelBase::perform(SearchBarCommand command) {
    if (command == SearchBarCommand::cancelOperation) {
        if (hideWindow_)
            hideWindow_();
        return;
    }
    if (content() != ListContent)
        return;
    switch (command) {
    case SearchBarCommand::moveUp:
        navigate(-1);
        break;
    case SearchBarCommand::moveDown:
        navigate(1);
        break;
    case SearchBarCommand::insertNewline:
        openSelectedItem();
        break;
    case SearchBarCommand::insertTab:
    case SearchBarCommand::insertBacktab:
    case SearchBarCommand::cancelOperation:
        break;
    }
}

void SearchViewModelBase::copyShortcut() {
    if (content() == ListContent)
        copySelectedItemURL();
}

void SearchViewModelBase::pinShortcut() {
    if (content() == ListContent)
        togglePinOfSelectedItem();
}

bool SearchViewModelBase::failedForNoAccounts() const {
    return state_ == Failed && error_ && error_->is<DataLoaderError>();
}

QStringList SearchViewModelBase::errorMessages() const {
    if (state_ != Failed || !error_ || error_->is<DataLoaderError>())
        return {};
    QStringList messages = messagesOf(*error_);
    // A provider's text is in them, such as an unexpected answer's body.
    for (QString& message : messages)
        message = DisplayText::line(message, DisplayText::textLength);
    return messages;
}

QStringList SearchViewModelBase::messagesOf(const AnyError& error) {
    if (const auto* joined = error.as<JoinedError>()) {
        QStringList messages;
        for (const AnyError& member : joined->errors())
            messages.append(messagesOf(member));
        return messages;
    }
    if (const auto* storeError = error.as<AccountStoreError>())
        return {accountStoreErrorText(*storeError)};
    const auto* apiError = error.as<MirevaleAPIError>();
    if (!apiError)
        return {tr("An internal error occurred. Try restarting application, or contact the "
                   "support.")};
    if (const auto* multiple = apiError->as<MirevaleAPIError::MultipleErrors>()) {
        QStringList messages;
        for (const MirevaleAPIError& member : multiple->errors)
            messages.append(member.message());
        return messages;
    }
    return {apiError->message()};
}

void SearchViewModelBase::setQuery(const QString& query) {
    if (query == query_)
        return;
    query_ = query;
    emit queryChanged();
    applyQuery();
}

void SearchViewModelBase::applyQuery() {
    filter(query_);
    selectItem(0);
    setHoveredItemID(std::nullopt);
}

void SearchViewModelBase::setSelectedItemID(const std::optional<QString>& id) {
    if (id == selectedItemID_)
        return;
    const std::optional<QString> previous = std::exchange(selectedItemID_, id);
    selectionRowChanged(previous, SearchResultListModel::SelectedRole);
    selectionRowChanged(selectedItemID_, SearchResultListModel::SelectedRole);
    emit selectedItemIDChanged();
    emit selectionChanged();
}

void SearchViewModelBase::setHoveredItemID(const std::optional<QString>& id) {
    if (id == hoveredItemID_)
        return;
    const std::optional<QString> previous = std::exchange(hoveredItemID_, id);
    selectionRowChanged(previous, SearchResultListModel::HoveredRole);
    selectionRowChanged(hoveredItemID_, SearchResultListModel::HoveredRole);
    emit hoveredItemIDChanged();
}

void SearchViewModelBase::setSelectedItemIDText(const QString& id) {
    setSelectedItemID(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

int SearchViewModelBase::selectedIndex() const {
    return selectedItemID_ ? positionOfID(*selectedItemID_) : -1;
}

bool SearchViewModelBase::isFirstItemSelected() const {
    return selectedItemID_ && filteredCount() > 0 && positionOfID(*selectedItemID_) == 0;
}

void SearchViewModelBase::selectionRowChanged(const std::optional<QString>& id, int role) {
    if (!id)
        return;
    const int position = positionOfID(*id);
    if (position < 0)
        return;
    listModel_->rowsChanged(position, position, {role});
}

void SearchViewModelBase::setLoading() {
    state_ = Loading;
    error_.reset();
    emit stateChanged();
    updatePresentation();
}

void SearchViewModelBase::setSucceeded() {
    state_ = Success;
    error_.reset();
    emit stateChanged();
    updatePresentation();
}

void SearchViewModelBase::setFailed(AnyError error) {
    state_ = Failed;
    error_ = std::move(error);
    emit stateChanged();
    updatePresentation();
}

void SearchViewModelBase::filterApplied() {
    emit filteredItemsChanged();
    emit selectionChanged();
    updatePresentation();
}

} // namespace mirevale
