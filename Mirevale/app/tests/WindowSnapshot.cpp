// Saves what an X window shows (the whole screen for window 0) to a PNG file
// and prints how many colours it holds and the commonest one: a window
// without content shows one colour, black until it has drawn.
// Usage: window_snapshot WINDOW-ID [OUTPUT.png]
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s WINDOW-ID [OUTPUT.png]\n", argv[0]);
        return 2;
    }
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    QScreen* const screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        std::fprintf(stderr, "no window %s or no screen\n", argv[1]);
        return 2;
    }
    const QImage image = screen->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read window %s\n", argv[1]);
        return 1;
    }
    QHash<QRgb, qint64> colours;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            ++colours[line[x]];
    }
    QRgb commonest = 0;
    qint64 most = 0;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    if (argc == 3 && !image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%dx%d colours %lld commonest %06x\n", image.width(), image.height(),
                static_cast<long long>(colours.size()), commonest & 0xffffffu);
    return 0;
}
