#include "platform/desktop/ClipboardPasteboard.hpp"

#include "testing/InMemoryPasteboard.hpp"

#include <QtTest>

using namespace mirevale::platform;
using mirevale::testing::InMemoryPasteboard;

class ClipboardPasteboardTest : public QObject {
    Q_OBJECT

private slots:
    void replacesTheClipboardText() {
        ClipboardPasteboard pasteboard;
        pasteboard.setString("https://github.com/team/app");
        QCOMPARE(pasteboard.string(), "https://github.com/team/app");
        pasteboard.setString("https://gitlab.com/x/-/merge_requests/1");
        QCOMPARE(pasteboard.string(), "https://gitlab.com/x/-/merge_requests/1");
    }

    void inMemoryStandIn() {
        InMemoryPasteboard pasteboard;
        QVERIFY(pasteboard.string().isEmpty());
        pasteboard.setString("x");
        QCOMPARE(pasteboard.string(), "x");
    }
};

QTEST_MAIN(ClipboardPasteboardTest)
#include "ClipboardPasteboardTest.moc"
