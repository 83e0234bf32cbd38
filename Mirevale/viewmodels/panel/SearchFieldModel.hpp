#pragma once

#include "core/events/NotificationCenter.hpp"
#include "core/events/SearchBarCommand.hpp"
#include "core/logging/Logger.hpp"
#include "core/support/TaskQueue.hpp"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

namespace mirevale {

// The search field's side of the panel, shared by the field of whichever tab
// is shown: its text on the way to the query, and what its keys do.
//
// Each edit reaches the query 0.1 s later, with the field's text as it is
// then. The text waits here, not in the field, so an edit made just before
// its field goes away (a tab switch) still arrives, and the next tab's field
// starts from it. The query is pushed back into a field only when it changed
// from elsewhere (the inactivity reset clears it); the field's own updates are
// never echoed back, so a pending edit cannot be overwritten with older text.
//
// A key that stands for a command is posted on the notification centre under
// its name, for whoever listens there, and then handed to the panel through
// the signals below.
class SearchFieldModel : public QObject {
    Q_OBJECT
    // What the field shows: the latest edit, or the query when it changed since.
    Q_PROPERTY(QString text READ text NOTIFY textReplaced)

public:
    static constexpr std::chrono::milliseconds queryDelay{100};

    // Starts from the query as it is.
    SearchFieldModel(QString query, std::shared_ptr<TaskQueue> mainQueue,
                     std::shared_ptr<NotificationCenter> notificationCenter, Logger logger,
                     QObject* parent = nullptr);

    const QString& text() const { return text_; }

    // The field's text after an edit; it reaches the query queryDelay later.
    Q_INVOKABLE void edit(const QString& text);
    // A key pressed in the field, with the event's native scan code (0 for
    // none). True when the key was taken and the field must not handle it.
    Q_INVOKABLE bool keyPressed(int key, int modifiers, quint32 scanCode, bool hasSelection);
    // A field was made for a tab.
    Q_INVOKABLE void fieldCreated() const;

    // The query, each time it changes: a change that is not this model's own
    // edit is what fields show from now on.
    void setQuery(const QString& query);

signals:
    // The query changed from elsewhere; fields show `text` from now on.
    void textReplaced();
    // The panel appeared: the field takes the focus and selects its whole text.
    void focusRequested();
    // An edit's text, queryDelay after the edit: the query from now on.
    void queryEdited(const QString& text);
    // The keys' commands, each after its notification.
    void commandInvoked(mirevale::searchbar::Command command);
    void pinInvoked();
    void refreshInvoked();
    // Copy with no text selected in the field: the selected result's address.
    void copyInvoked();

private:
    void applyEdit();

    std::shared_ptr<TaskQueue> mainQueue_;
    std::shared_ptr<NotificationCenter> notificationCenter_;
    Logger logger_;
    QString query_; // the query as last seen
    QString text_;
    bool writingQuery_ = false;
    NotificationCenter::Observation didAppear_;
};

} // namespace mirevale
