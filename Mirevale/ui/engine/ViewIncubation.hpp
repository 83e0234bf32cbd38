#pragma once

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubator>
#include <QQuickItem>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace mirevale::ui {

// A view of the Mirevale module built without holding the event loop: its
// files are read and compiled on the QML loader's thread, and its objects are
// made a few milliseconds at a time while the event loop has nothing else to
// do (the engine's incubation controller, ViewEngine::make()). Whoever needs
// the view before then calls finishNow(), which builds the rest at once.
// Destroying it before the view is done drops the view unfinished.
class ViewIncubation final : private QQmlIncubator {
public:
    // Called once, with the view, or with nothing when it cannot be built
    // (the errors are logged), on the main thread; never after destruction.
    // It must not destroy the incubation: the engine is still inside it.
    using Done = std::function<void(std::unique_ptr<QQuickItem>)>;

    ViewIncubation(QQmlEngine& engine, QString path, const QVariantMap& properties, Done done);
    ~ViewIncubation();
    ViewIncubation(const ViewIncubation&) = delete;
    ViewIncubation& operator=(const ViewIncubation&) = delete;

    bool isFinished() const { return finished_; }
    // Builds what is left now, on the calling (main) thread; `done` has run
    // when it returns.
    void finishNow();

private:
    void componentStatusChanged(QQmlComponent::Status status);
    void statusChanged(Status status) override;
    void finish(std::unique_ptr<QQuickItem> view);

    QQmlEngine& engine_;
    QString path_;
    Done done_;
    std::unique_ptr<QQmlComponent> component_;
    bool finished_ = false;
};

} // namespace mirevale::ui
