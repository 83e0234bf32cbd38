#pragma once

#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantMap>
#include <memory>

namespace mirevale::ui {

// The one QML engine of the application's windows, and the views it builds
// from the Mirevale module.
class ViewEngine {
public:
    ViewEngine() = delete;

    // An engine that knows the Mirevale module.
    static std::unique_ptr<QQmlEngine> make();
    // Teaches an engine made elsewhere (a test's) the Mirevale module.
    static void prepare(QQmlEngine& engine);
    // The module's view at that path, without ".qml" (as "panel/SearchPanelView"),
    // made with its required properties; nothing, and the errors logged, when it fails.
    static std::unique_ptr<QQuickItem> createView(QQmlEngine& engine, const QString& path,
                                                  const QVariantMap& properties);
    // Where the module's files are, for loading one by its address.
    static QUrl moduleUrl();
};

} // namespace mirevale::ui
