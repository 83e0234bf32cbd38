// The search field as the program builds it, typed into through a real X
// server (the test starts its own Xvfb) with xdotool, under a Russian and a US
// keyboard layout. The field's edits reach the query through the real main
// queue, 0.1 s late as in the program.
#include "app/CompositionRoot.hpp"
#include "core/events/NotificationName.hpp"
#include "platform/queues/MainQueue.hpp"
#include "testing/FakeServices.hpp"
#include "testing/window/WindowDriver.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QQuickItem>
#include <QtTest>

using namespace mirevale;
using namespace std::chrono_literals;

namespace {

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

bool xdotool(const QStringList& arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

bool setLayout(const QString& layout) {
    return run(QStringLiteral("setxkbmap"), {layout});
}

// Every key press the panel receives, as Qt reports it.
class KeyRecorder final : public QObject {
public:
    struct Press {
        int key;
        quint32 scanCode;
    };
    QList<Press> presses;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            presses.append({key->key(), key->nativeScanCode()});
        }
        return false;
    }
};

} // namespace

class SearchFieldKeyboardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ServiceContainer::Facilities facilities = fakes_.facilities();
        facilities.mainQueue = [queue = mainQueue_] { return queue; };
        root_ = std::make_unique<app::CompositionRoot>(std::move(facilities), nullptr);
        const auto center = root_->services().notificationCenter.resolve();
        for (const QString& name :
             {NotificationName::searchBarPin, NotificationName::searchBarRefresh,
              NotificationName::searchBarCopyWhenTextNotSelected,
              NotificationName::searchBarPerformCommand})
            observations_.push_back(
                center->addObserver(name, [this](const Notification& notification) {
                    posted_.append(notification.name);
                }));
        root_->searchPanelController().loadMainView();
        root_->searchPanel().installEventFilter(&keys_);
        connect(root_->searchPanelModel(), &SearchPanelViewModel::queryChanged, this,
                [this] { queries_.append(root_->searchPanelModel()->query()); });
    }

    void init() {
        QVERIFY(setLayout("us"));
        root_->searchPanelModel()->setQuery(QString());
        root_->searchPanelModel()->tabModel()->switchTo(SearchTab::repositories);
        show();
        posted_.clear();
        keys_.presses.clear();
        queries_.clear();
    }

    void cleanup() {
        setLayout("us");
        if (root_->searchPanel().isVisible()) {
            root_->searchPanelController().togglePanel();
            QTRY_VERIFY(!root_->searchPanel().isVisible());
        }
    }

    // Ctrl with the key where P sits pins, though a Russian layout types З
    // there; likewise R (К) refreshes and C (С) copies the result's address.
    void ctrlWithTheKeyAtPsPlaceUnderARussianLayoutPins() {
        typeAndSettle("abc");
        QVERIFY(xdotool({"key", "End"}));
        QVERIFY(setLayout("ru"));
        keys_.presses.clear();
        posted_.clear();

        QVERIFY(xdotool({"key", "ctrl+Cyrillic_ze"}));
        QTRY_COMPARE(posted_, QStringList{NotificationName::searchBarPin});
        QCOMPARE(keys_.presses.last().scanCode, quint32(33));
        QVERIFY2(keys_.presses.last().key != Qt::Key_P, "the layout typed P itself");

        QVERIFY(xdotool({"key", "ctrl+Cyrillic_ka"}));
        QVERIFY(xdotool({"key", "ctrl+Cyrillic_es"}));
        QTRY_COMPARE(posted_, (QStringList{NotificationName::searchBarPin,
                                           NotificationName::searchBarRefresh,
                                           NotificationName::searchBarCopyWhenTextNotSelected}));
        QCOMPARE(field()->property("text").toString(), QStringLiteral("abc"));
    }

    // Quick typing: the query follows 0.1 s behind and ends as the typed text;
    // no older text is written after a newer one.
    void textTypedQuicklyEndsAsTheQuery_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("text");
        QTest::newRow("US") << "us"
                            << "mirevale pull requests";
        QTest::newRow("Russian") << "ru"
                                 << "поиск по репозиториям";
    }

    void textTypedQuicklyEndsAsTheQuery() {
        QFETCH(QString, layout);
        QFETCH(QString, text);
        QVERIFY(setLayout(layout));
        queries_.clear();
        typeAndSettle(text);

        QCOMPARE(root_->searchPanelModel()->query(), text);
        QVERIFY(!queries_.isEmpty());
        QCOMPARE(queries_.last(), text);
        for (qsizetype i = 1; i < queries_.size(); ++i)
            QVERIFY2(text.startsWith(queries_[i]) && queries_[i].size() > queries_[i - 1].size(),
                     qPrintable(queries_.join(" | ")));
    }

    // Tab goes to the other tab, whose field takes the focus and starts from
    // the text; what is typed there reaches the query.
    void typingGoesOnInTheOtherTabsField() {
        typeAndSettle("merge");
        QVERIFY(xdotool({"key", "Tab"}));
        QTRY_COMPARE(root_->searchPanelModel()->tabModel()->selectedTab(),
                     SearchTab::mergeRequests);
        QVERIFY(xdotool({"key", "End"}));
        typeAndSettle(" requests");
        QCOMPARE(root_->searchPanelModel()->query(), QStringLiteral("merge requests"));
        QVERIFY(xdotool({"key", "shift+Tab"}));
        QTRY_COMPARE(root_->searchPanelModel()->tabModel()->selectedTab(), SearchTab::repositories);
    }

    // Each showing selects the whole text, so typing replaces it.
    void aShowingSelectsTheWholeText() {
        typeAndSettle("old query");
        root_->searchPanelController().togglePanel();
        QTRY_VERIFY(!root_->searchPanel().isVisible());
        show();
        QTRY_COMPARE(field()->property("selectedText").toString(), QStringLiteral("old query"));
        typeAndSettle("new");
        QCOMPARE(root_->searchPanelModel()->query(), QStringLiteral("new"));
    }

    void escapeHidesThePanel() {
        typeAndSettle("kept");
        QVERIFY(xdotool({"key", "Escape"}));
        QTRY_VERIFY(!root_->searchPanelController().isShowing());
        QVERIFY(!root_->searchPanel().isVisible());
        QCOMPARE(root_->searchPanelModel()->query(), QStringLiteral("kept"));
    }

private:
    QQuickItem* field() const {
        return testing::WindowDriver(root_->searchPanel())
            .byObjectName(QStringLiteral("searchField"));
    }

    void show() {
        if (!root_->searchPanelController().isShowing())
            root_->searchPanelController().togglePanel();
        QTRY_VERIFY(root_->searchPanelController().isShowing());
        QTRY_VERIFY(field() && field()->hasActiveFocus());
        QVERIFY(xdotool({"windowfocus", "--sync", QString::number(root_->searchPanel().winId())}));
    }

    // Types quickly, waits until the field shows the keys, then until every
    // update they scheduled has run: a later task of the same queue runs after them.
    void typeAndSettle(const QString& text) {
        const QString before = field()->property("text").toString();
        QVERIFY(xdotool({"type", "--delay", "15", text}));
        QTRY_VERIFY(field()->property("text").toString().endsWith(text));
        QVERIFY(field()->property("text").toString() != before || text.isEmpty());
        bool settled = false;
        mainQueue_->asyncAfter(300ms, [&settled] { settled = true; });
        QTRY_VERIFY(settled);
    }

    testing::FakeServices fakes_;
    std::shared_ptr<platform::MainQueue> mainQueue_ = std::make_shared<platform::MainQueue>();
    std::unique_ptr<app::CompositionRoot> root_;
    std::vector<NotificationCenter::Observation> observations_;
    QStringList posted_;
    QStringList queries_;
    KeyRecorder keys_;
};

QTEST_MAIN(SearchFieldKeyboardTest)
#include "SearchFieldKeyboardTest.moc"
