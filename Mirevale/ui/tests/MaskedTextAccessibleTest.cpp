#include "ui/shared/MaskedTextAccessible.hpp"

#include "ui/engine/ViewEngine.hpp"

#include <QAccessible>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QtTest>

using namespace mirevale::ui;

namespace {

// A masked field and a plain one, as the sign-in forms make them, in a window.
const char* const fields = R"(
import QtQuick
import QtQuick.Controls.Fusion

Column {
    TextField {
        objectName: "token"
        readonly property string accessibleName: "Token"
        placeholderText: "Enter your personal access token"
        echoMode: TextInput.Password
    }
    TextField {
        objectName: "plain"
        placeholderText: "Anything"
    }
}
)";

struct Fixture {
    std::unique_ptr<QQmlEngine> engine = ViewEngine::make();
    QQuickWindow window;
    std::unique_ptr<QQuickItem> column;

    Fixture() {
        QQmlComponent component(engine.get());
        component.setData(fields, QUrl());
        column.reset(qobject_cast<QQuickItem*>(component.create()));
        column->setParentItem(window.contentItem());
        window.resize(300, 100);
        window.show();
    }
    QQuickItem* field(const char* name) const { return column->findChild<QQuickItem*>(name); }
};

} // namespace

class MaskedTextAccessibleTest : public QObject {
    Q_OBJECT

private slots:
    // Named and masked: a screen reader hears "Token", never the token.
    void aMaskedFieldIsNamedAndShowsOnlyItsMask() {
        Fixture f;
        QQuickItem* token = f.field("token");
        token->setProperty("text", QStringLiteral("ghp-secret"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(token);
        QVERIFY(dynamic_cast<MaskedTextAccessible*>(accessible) != nullptr);

        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().passwordEdit);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Token"));
        QCOMPARE(accessible->text(QAccessible::Description),
                 QStringLiteral("Enter your personal access token"));
        const QString mask(10, QChar(0x25CF)); // Fusion's mask character
        QCOMPARE(accessible->text(QAccessible::Value), mask);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), 10);
        QCOMPARE(text->text(0, 10), mask);
        int start = 0;
        int end = 0;
        QCOMPARE(text->textAtOffset(3, QAccessible::WordBoundary, &start, &end).contains("secret"),
                 false);

        // Where it is, and under what: the column has no face, so the window.
        QCOMPARE(accessible->rect().size(), QSize(int(token->width()), int(token->height())));
        QCOMPARE(accessible->parent(), QAccessible::queryAccessibleInterface(&f.window));
        QCOMPARE(accessible->childCount(), 0);

        // A screen reader's selection and focus reach the field.
        text->setSelection(0, 2, 5);
        QCOMPARE(token->property("selectedText").toString(), QStringLiteral("p-s"));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QVERIFY(token->hasActiveFocus());
        QVERIFY(accessible->state().focused);
    }

    // The field shows its text once it stops masking it, and so does its accessibility.
    void aFieldThatStopsMaskingShowsItsText() {
        Fixture f;
        QQuickItem* token = f.field("token");
        token->setProperty("text", QStringLiteral("ghp-secret"));
        token->setProperty("echoMode", 0);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(token);
        QVERIFY(!accessible->state().passwordEdit);
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("ghp-secret"));
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Token"));
    }

    // A field that does not declare its name keeps Qt's own accessibility.
    void otherFieldsKeepQtsAnswer() {
        Fixture f;
        QVERIFY(dynamic_cast<MaskedTextAccessible*>(
                    QAccessible::queryAccessibleInterface(f.field("plain"))) == nullptr);
    }
};

QTEST_MAIN(MaskedTextAccessibleTest)
#include "MaskedTextAccessibleTest.moc"
