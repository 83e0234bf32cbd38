#pragma once

#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QVariantMap>
#include <memory>

namespace mirevale::ui {

// The one QML engine of the application's windows, and the views it builds
// from the Mirevale module.
class ViewEngine {
public:
    ViewEngine() = delete;

    // Qt Quick's software renderer for every window unless the environment
    // names another (QT_QUICK_BACKEND, or QSG_RHI_BACKEND for one of the
    // graphics APIs, as "opengl"). The views use no shader effects, and a
    // panel shown for seconds at a time draws a few frames: GL would load the
    // graphics stack (tens of MiB, and under Mesa's software rasteriser its
    // threads) at start and keep it all day. Call it before the application
    // object.
    static void chooseRenderer();

    // An engine that knows the Mirevale module.
    static std::unique_ptr<QQmlEngine> make();
    // Teaches an engine made elsewhere (a test's) the Mirevale module.
    static void prepare(QQmlEngine& engine);
    // The module's view at that path, without ".qml" (as "panel/SearchPanelView"),
    // made with its required properties; nothing, and the errors logged, when it fails.
    static std::unique_ptr<QQuickItem> createView(QQmlEngine& engine, const QString& path,
                                                  const QVariantMap& properties);
    // What a component made of the view at that path, or nothing with its
    // errors, as the view: nothing, and the failure logged, unless the
    // component made an item without errors.
    static std::unique_ptr<QQuickItem> viewFrom(std::unique_ptr<QObject> made, const QString& path,
                                                const QList<QQmlError>& errors);
    // The address of the module's view at that path, without ".qml".
    static QUrl viewUrl(const QString& path);
};

} // namespace mirevale::ui
