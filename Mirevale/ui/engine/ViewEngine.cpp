#include "ui/engine/ViewEngine.hpp"

#include "ui/engine/IdleIncubationController.hpp"
#include "ui/shared/MaskedTextAccessible.hpp"
#include "ui/shared/SymbolImageProvider.hpp"

#include <QAccessible>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSGRendererInterface>

// Generated with the module: registers its C++ types when the module is first
// imported, once the linker keeps it.
void qml_register_types_Mirevale();

namespace mirevale::ui {

void ViewEngine::chooseRenderer() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") &&
        qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

std::unique_ptr<QQmlEngine> ViewEngine::make() {
    auto engine = std::make_unique<QQmlEngine>();
    prepare(*engine);
    return engine;
}

void ViewEngine::prepare(QQmlEngine& engine) {
    volatile auto keepTypeRegistration = &qml_register_types_Mirevale;
    Q_UNUSED(keepTypeRegistration);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Views built asynchronously are made while the event loop is idle; the
    // engine owns the controller as its child.
    if (!engine.incubationController())
        engine.setIncubationController(new IdleIncubationController(&engine));
    // Qt Quick's types are registered when the module is first imported, and
    // the accessibility of every item looks up its "Accessible" properties
    // once for the whole run: an item asked before then, such as a window's
    // own content item, would leave every control nameless to screen readers.
    QQmlComponent quick(&engine);
    quick.setData("import QtQuick\nQtObject {}", QUrl());
    // Masked fields named and masked for screen readers too; Qt keeps one
    // entry per factory, however many engines install it.
    QAccessible::installFactory(&MaskedTextAccessible::factory);
    // Owned by the engine.
    engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
}

std::unique_ptr<QQuickItem> ViewEngine::createView(QQmlEngine& engine, const QString& path,
                                                   const QVariantMap& properties) {
    QQmlComponent component(&engine, viewUrl(path));
    std::unique_ptr<QObject> made(component.createWithInitialProperties(properties));
    return viewFrom(std::move(made), path, component.errors());
}

std::unique_ptr<QQuickItem> ViewEngine::viewFrom(std::unique_ptr<QObject> made, const QString& path,
                                                 const QList<QQmlError>& errors) {
    if (!errors.isEmpty() || !made) {
        for (const QQmlError& error : errors)
            qCritical("view %s: %s", qPrintable(path), qPrintable(error.toString()));
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(made.get());
    if (!item) {
        qCritical("view %s is not an item", qPrintable(path));
        return nullptr;
    }
    made.release();
    return std::unique_ptr<QQuickItem>(item);
}

QUrl ViewEngine::viewUrl(const QString& path) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Mirevale/") + path + QStringLiteral(".qml"));
}

} // namespace mirevale::ui
