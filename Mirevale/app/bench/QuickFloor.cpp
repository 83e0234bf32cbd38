// The floor of the peer benchmark (scripts/bench-peers.sh): the least a tray
// program with a Qt Quick window listing 10,000 rows holds. It puts an item in
// the tray at start and builds its window when the item is first activated;
// each activation shows or hides the window. The renderer is Qt's default
// unless QT_QUICK_BACKEND or QSG_RHI_BACKEND says otherwise.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <memory>

namespace {

constexpr auto listView = R"(
import QtQuick
ListView {
    model: 10000
    delegate: Text {
        required property int index
        width: ListView.view.width
        height: 24
        verticalAlignment: Text.AlignVCenter
        text: "repository " + index
    }
}
)";

class Floor {
public:
    Floor() {
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::darkCyan);
        tray_.setIcon(QIcon(pixmap));
        tray_.setToolTip(QStringLiteral("Floor"));
        menu_.addAction(QStringLiteral("Quit"), &QCoreApplication::quit);
        tray_.setContextMenu(&menu_);
        QObject::connect(&tray_, &QSystemTrayIcon::activated, [this] { toggle(); });
        tray_.show();
    }

private:
    void toggle() {
        if (!window_)
            build();
        window_->setVisible(!window_->isVisible());
    }

    void build() {
        engine_ = std::make_unique<QQmlEngine>();
        window_ = std::make_unique<QQuickWindow>();
        window_->setTitle(QStringLiteral("Floor"));
        window_->resize(680, 450);
        QQmlComponent component(engine_.get());
        component.setData(listView, QUrl());
        list_.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!list_)
            qFatal("%s", qPrintable(component.errorString()));
        list_->setParentItem(window_->contentItem());
        list_->setSize(window_->size());
    }

    QSystemTrayIcon tray_;
    QMenu menu_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> list_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    Floor floor;
    return QApplication::exec();
}
