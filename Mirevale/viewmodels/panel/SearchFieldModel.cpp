#include "viewmodels/panel/SearchFieldModel.hpp"

#include "core/events/NotificationName.hpp"
#include "core/events/NotificationReceivers.hpp"
#include "viewmodels/panel/SearchFieldKeys.hpp"

#include <QPointer>

namespace mirevale {

SearchFieldModel::SearchFieldModel(QString query, std::shared_ptr<TaskQueue> mainQueue,
                                   std::shared_ptr<NotificationCenter> notificationCenter,
                                   Logger logger, QObject* parent)
    : QObject(parent)
    , mainQueue_(std::move(mainQueue))
    , notificationCenter_(std::move(notificationCenter))
    , logger_(std::move(logger))
    , query_(std::move(query))
    , text_(query_) {
    didAppear_ = onSearchPanelDidAppear(*notificationCenter_, [this] {
        logger_.debug("search panel did appear, reset focus on field");
        emit focusRequested();
    });
}

void SearchFieldModel::edit(const QString& text) {
    text_ = text;
    // One update per edit, none merged: each writes the text as it is when it runs.
    mainQueue_->asyncAfter(queryDelay, [model = QPointer<SearchFieldModel>(this)] {
        if (model)
            model->applyEdit();
    });
}

void SearchFieldModel::applyEdit() {
    writingQuery_ = true;
    emit queryEdited(text_);
    writingQuery_ = false;
}

void SearchFieldModel::setQuery(const QString& query) {
    // Only a query that really changed, and not by this model's own update,
    // is news to the field.
    if (query == query_)
        return;
    query_ = query;
    if (writingQuery_ || query_ == text_)
        return;
    text_ = query_;
    logger_.debug("update search field view");
    emit textReplaced();
}

bool SearchFieldModel::keyPressed(int key, int modifiers, quint32 scanCode, bool hasSelection) {
    using SearchFieldKeys::Kind;
    const SearchFieldKeys::Action action = SearchFieldKeys::classify(
        QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), scanCode, hasSelection);
    switch (action.kind) {
    case Kind::passThrough:
        return false;
    case Kind::command:
        logger_.info("invoked field command: %{public}s", selectorName(action.command));
        notificationCenter_->post(NotificationName::searchBarPerformCommand, action.command);
        emit commandInvoked(action.command);
        return true;
    case Kind::pin:
        logger_.info("invoked field command: pin");
        notificationCenter_->post(NotificationName::searchBarPin);
        emit pinInvoked();
        return true;
    case Kind::refresh:
        logger_.info("invoked field command: refresh");
        notificationCenter_->post(NotificationName::searchBarRefresh);
        emit refreshInvoked();
        return true;
    case Kind::copyWhenTextNotSelected:
        logger_.info("invoked field command: copy");
        notificationCenter_->post(NotificationName::searchBarCopyWhenTextNotSelected);
        emit copyInvoked();
        return true;
    case Kind::copySelectedText:
        logger_.info("invoked field command: copy");
        logger_.debug("text is selected, fallback to default copy behaviour...");
        return false;
    }
    return false;
}

void SearchFieldModel::fieldCreated() const {
    logger_.debug("create search field view");
}

} // namespace mirevale
