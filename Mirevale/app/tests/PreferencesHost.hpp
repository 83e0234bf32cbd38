#pragma once

#include "ui/engine/ViewEngine.hpp"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

namespace mirevale::testing {

// The preferences view in a window of its own, as the application's
// preferences window shows it, with what a test needs to find and use its
// controls: by the names desktop accessibility reads, or by object name.
class PreferencesHost {
public:
    explicit PreferencesHost(QQmlEngine& engine)
        : view_(ui::ViewEngine::createView(engine, QStringLiteral("preferences/PreferencesView"),
                                           {})) {
        window_.setTitle(QStringLiteral("Preferences"));
        if (!view_)
            return;
        view_->setParentItem(window_.contentItem());
        window_.resize(int(view_->implicitWidth()), int(view_->implicitHeight()));
        window_.setMinimumSize(window_.size());
        window_.setMaximumSize(window_.size());
    }
    ~PreferencesHost() {
        // Items go before their window.
        view_.reset();
    }

    bool isValid() const { return view_ != nullptr; }
    QQuickWindow& window() { return window_; }
    QQuickItem& view() { return *view_; }

    bool show() {
        window_.show();
        return QTest::qWaitForWindowExposed(&window_);
    }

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

    QQuickWindow window_;
    std::unique_ptr<QQuickItem> view_;
};

} // namespace mirevale::testing
