#include "platform/desktop/SystemClipboard.hpp"

#include "testing/InMemoryClipboard.hpp"

#include <QtTest>

using namespace mirevale::platform;
using mirevale::testing::InMemoryClipboard;

class SystemClipboardTest : public QObject {
    Q_OBJECT

private slots:
    void replacesTheClipboardText() {
        SystemClipboard clipboard;
        clipboard.setText("https://github.com/team/app");
        QCOMPARE(clipboard.text(), "https://github.com/team/app");
        clipboard.setText("https://gitlab.com/x/-/merge_requests/1");
        QCOMPARE(clipboard.text(), "https://gitlab.com/x/-/merge_requests/1");
    }

    void inMemoryStandIn() {
        InMemoryClipboard clipboard;
        QVERIFY(clipboard.text().isEmpty());
        clipboard.setText("x");
        QCOMPARE(clipboard.text(), "x");
    }
};

QTEST_MAIN(SystemClipboardTest)
#include "SystemClipboardTest.moc"
