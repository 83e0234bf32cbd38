#include "ui/engine/ViewIncubation.hpp"

#include "ui/engine/ViewEngine.hpp"

namespace mirevale::ui {

ViewIncubation::ViewIncubation(QQmlEngine& engine, QString path, QVariantMap properties, Done done)
    : QQmlIncubator(QQmlIncubator::Asynchronous)
    , engine_(engine)
    , path_(std::move(path))
    , properties_(std::move(properties))
    , done_(std::move(done))
    , component_(std::make_unique<QQmlComponent>(&engine_, ViewEngine::viewUrl(path_),
                                                 QQmlComponent::Asynchronous)) {
    setInitialProperties(properties_);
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
        fail(component_->errors());
        return;
    }
    component_->create(*this);
}

void ViewIncubation::statusChanged(Status status) {
    if (finished_)
        return;
    if (status == Error) {
        fail(errors());
        return;
    }
    if (status != Ready)
        return;
    std::unique_ptr<QObject> object(QQmlIncubator::object());
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (!item) {
        qCritical("view %s is not an item", qPrintable(path_));
        finish(nullptr);
        return;
    }
    object.release();
    finish(std::unique_ptr<QQuickItem>(item));
}

void ViewIncubation::finish(std::unique_ptr<QQuickItem> view) {
    finished_ = true;
    Done done = std::move(done_);
    done(std::move(view));
}

void ViewIncubation::fail(const QList<QQmlError>& errors) {
    for (const QQmlError& error : errors)
        qCritical("view %s: %s", qPrintable(path_), qPrintable(error.toString()));
    finish(nullptr);
}

} // namespace mirevale::ui
