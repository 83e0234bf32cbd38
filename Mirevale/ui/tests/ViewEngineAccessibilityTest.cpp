#include "ui/engine/ViewEngine.hpp"

#include <QQmlEngine>
#include <QtTest>

using namespace mirevale::ui;

// Qt Quick finds an item's accessibility properties through a lookup it makes
// once per run, which finds nothing while the module's types are not yet
// registered; a screen reader can ask about a window before its first view is
// made (the onboarding at start-up), and every control would stay nameless.
// The engine registers them as it is made. Alone in its program: the
// registration is per run.
class ViewEngineAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void theEngineRegistersQtQuickBeforeAnyView() {
        QCOMPARE(qmlTypeId("QtQuick", 6, 0, "Accessible"), -1);
        const auto engine = ViewEngine::make();
        QVERIFY(qmlTypeId("QtQuick", 6, 0, "Accessible") != -1);
    }
};

QTEST_MAIN(ViewEngineAccessibilityTest)
#include "ViewEngineAccessibilityTest.moc"
