// Shows the search panel as the program builds it and saves what the screen
// shows to the PNG file named by the first argument. Run it on an X server of
// its own (scripts/screenshot-search-panel.sh does).
#include "app/CompositionRoot.hpp"
#include "testing/FakeServices.hpp"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace mirevale;

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    testing::FakeServices fakes;
    app::CompositionRoot root(fakes.facilities(), nullptr);
    root.searchPanelController().loadMainView();

    QSignalSpy swapped(&root.searchPanel(), &QQuickWindow::frameSwapped);
    root.searchPanelController().presentPanel();
    // Shown once it has the focus and has drawn a frame at its final place.
    for (int turn = 0; turn < 100 && !root.searchPanelController().isShowing(); ++turn)
        QTest::qWait(50);
    swapped.clear();
    root.searchPanel().update();
    if (!root.searchPanelController().isShowing() || !swapped.wait(5000)) {
        std::fprintf(stderr, "the panel did not show\n");
        return 1;
    }
    QTest::qWait(200);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (!screen.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %dx%d, panel at %d,%d\n", argv[1], screen.width(), screen.height(),
                root.searchPanel().x(), root.searchPanel().y());
    return 0;
}
