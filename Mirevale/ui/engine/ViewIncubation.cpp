#include "ui/engine/ViewIncubation.hpp"

#include "ui/engine/ViewEngine.hpp"

namespace mirevale::ui {

ViewIncubation::ViewIncubation(QQmlEngine& engine, QString path, const QVariantMap& properties,
                               Done done)
    : QQmlIncubator(QQmlIncubator::Asynchronous)
    , engine_(engine)
    , path_(std::move(path))
    , done_(std::move(done))
    , component_(std::make_unique<QQmlComponent>(&engine_, ViewEngine::viewUrl(path_),
                                                 QQmlComponent::Asynchronous)) {
    setInitialProperties(properties);
    if (component_->isLoading())
        QObject::connect(component_.get(), &QQmlComponent::statusChanged, component_.get(),
                         [this](QQmlComponent::Status status) { componentStatusChanged(status); });
    else
        componentStatusChanged(component_->status());
}

ViewIncubation::~ViewIncubation() {
    finished_ = true;
    // Drops a view under way; its objects are destroyed with it.
    clear();
}

void ViewIncubation::finishNow() {
    if (finished_)
        return;
    if (component_->isLoading()) {
        // The loader's thread has not handed the files over yet: a synchronous
        // component of the same file waits for them.
        component_ = std::make_unique<QQmlComponent>(&engine_, ViewEngine::viewUrl(path_));
        componentStatusChanged(component_->status());
    }
    if (!finished_ && isLoading())
        forceCompletion();
}

void ViewIncubation::componentStatusChanged(QQmlComponent::Status status) {
    if (finished_ || status == QQmlComponent::Loading)
        return;
    if (status != QQmlComponent::Ready) {
        finish(ViewEngine::viewFrom(nullptr, path_, component_->errors()));
        return;
    }
    component_->create(*this);
}

void ViewIncubation::statusChanged(Status status) {
    if (finished_ || (status != Ready && status != Error))
        return;
    std::unique_ptr<QObject> made(status == Ready ? object() : nullptr);
    finish(ViewEngine::viewFrom(std::move(made), path_, errors()));
}

void ViewIncubation::finish(std::unique_ptr<QQuickItem> view) {
    finished_ = true;
    Done done = std::move(done_);
    done(std::move(view));
}

} // namespace mirevale::ui
