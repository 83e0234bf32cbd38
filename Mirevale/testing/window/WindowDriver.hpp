#pragma once

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>

namespace mirevale::testing {

// Finds and uses the controls of a Qt Quick window as a user does: by the
// names desktop accessibility reads, or by object name; clicks and types. The
// one way a C++ test finds an item: it walks the visual tree, popups included,
// as items a view makes need not be its QObject children.
class WindowDriver {
public:
    explicit WindowDriver(QQuickWindow& window)
        : window_(window) {}

    // Every visible item of the window's scene, popups included, that passes the test.
    QList<QQuickItem*> findAll(const std::function<bool(QQuickItem*)>& test) const {
        QList<QQuickItem*> found;
        collect(window_.contentItem(), test, found);
        return found;
    }
    QQuickItem* find(const std::function<bool(QQuickItem*)>& test) const {
        const auto found = findAll(test);
        return found.isEmpty() ? nullptr : found.first();
    }
    QQuickItem* byAccessibleName(const QString& name) const {
        return find([&name](QQuickItem* item) { return accessibleName(item) == name; });
    }
    // A provider's button in the add button's popover: "GitHub", "Bitbucket" or "GitLab".
    QQuickItem* providerButton(const QString& name) const {
        return find([&name](QQuickItem* item) {
            return item->property("imageSource").isValid() && accessibleName(item) == name;
        });
    }
    QQuickItem* byObjectName(const QString& name) const {
        return find([&name](QQuickItem* item) { return item->objectName() == name; });
    }
    QQuickItem* byText(const QString& text) const {
        return find([&text](QQuickItem* item) {
            return item->property("text").toString() == text &&
                   !item->property("echoMode").isValid();
        });
    }

    static QString accessibleName(QQuickItem* item) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    }

    void click(QQuickItem* item) {
        QVERIFY2(item, "nothing to click");
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window_, Qt::LeftButton, {}, centre.toPoint());
    }
    // Replaces the text of a field as a user does: click, select all, type.
    void retype(QQuickItem* field, const QString& text) {
        click(field);
        QTest::keyClick(&window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&window_, Qt::Key_Delete);
        type(text);
    }
    // Plain ASCII text, key by key, into the control with the keyboard focus.
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(&window_, c.toLatin1());
    }

private:
    static bool shown(QQuickItem* item) { return item->isVisible() && item->opacity() > 0; }
    static void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& test,
                        QList<QQuickItem*>& found) {
        if (!item || !shown(item))
            return;
        if (test(item))
            found.append(item);
        for (QQuickItem* child : item->childItems())
            collect(child, test, found);
    }

    QQuickWindow& window_;
};

} // namespace mirevale::testing
