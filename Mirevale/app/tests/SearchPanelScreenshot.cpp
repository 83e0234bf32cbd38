// Shows the search panel as the program builds it and saves what the screen
// shows to the PNG file named by the last argument. Run it on an X server of
// its own (scripts/screenshot-search-panel.sh does).
//
//   --popover help     opens the keyboard help
//   --popover errors   lets the repositories tab fail for three accounts and
//                      opens the error popover
//   --loading          the repositories tab reloads with results on screen
//   --query TEXT       types TEXT into the search field first
#include "app/CompositionRoot.hpp"
#include "core/MirevaleAPIError.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryPasteboard.hpp"
#include "testing/RecordingUrlOpener.hpp"
#include "viewmodels/SearchViewModel.hpp"

#include <QApplication>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

using namespace mirevale;

namespace {

QQuickItem* findItem(QQuickItem* item, const QString& objectName) {
    if (!item)
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}

QQuickItem* itemProperty(QObject* object, const char* name) {
    return object ? object->property(name).value<QQuickItem*>() : nullptr;
}

void click(QQuickWindow& window, QQuickItem& item) {
    const QPointF centre = item.mapToScene(QPointF(item.width() / 2, item.height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

// A failure of three accounts as the provider bridge reports it: two of them
// with texts of their own, the last repeating the first's account and text.
MirevaleAPIError threeAccountsFailed() {
    const Account octocat(Account::Provider::github, QUrl("https://api.github.com"), "octocat");
    const Account gitlab(Account::Provider::gitlab, QUrl("https://gitlab.com/api"), "marta");
    const Account bitbucket(Account::Provider::bitbucket, QUrl("https://api.bitbucket.org/2.0"),
                            "teamcity-bot");
    return MirevaleAPIError::multipleErrors(
        {MirevaleAPIError::unauthorized(octocat),
         MirevaleAPIError::unexpectedResponse(
             gitlab, "the server answered 502 Bad Gateway while the list was being read"),
         MirevaleAPIError::invalidURL(bitbucket)});
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s [--popover help|errors] [--loading] [--query TEXT] OUTPUT.png\n",
                     argv[0]);
        return 2;
    }
    const QString output = arguments.takeLast();
    QString popover;
    QString query;
    bool loading = false;
    bool understood = true;
    while (understood && !arguments.isEmpty()) {
        const QString option = arguments.takeFirst();
        if (option == QStringLiteral("--loading"))
            loading = true;
        else if (option == QStringLiteral("--popover") && !arguments.isEmpty())
            popover = arguments.takeFirst();
        else if (option == QStringLiteral("--query") && !arguments.isEmpty())
            query = arguments.takeFirst();
        else
            understood = false;
    }
    if (!understood || !(popover.isEmpty() || popover == QStringLiteral("help") ||
                         popover == QStringLiteral("errors"))) {
        std::fprintf(stderr, "unknown options\n");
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

    QQuickItem* bar = findItem(root.searchPanel().contentItem(), QStringLiteral("searchBar"));
    if (!bar) {
        std::fprintf(stderr, "the panel has no search bar\n");
        return 1;
    }

    if (!query.isEmpty()) {
        for (const QChar character : query)
            QTest::sendKeyEvent(QTest::Click, &root.searchPanel(), Qt::Key_unknown,
                                QString(character), Qt::NoModifier);
        fakes.mainQueue->runAll();
    }

    // The real search of the repositories tab, failing for three accounts, or
    // loading again after it found three repositories.
    std::unique_ptr<RepositorySearchViewModel> model;
    if (popover == QStringLiteral("errors") || loading) {
        ServiceContainer& services = root.services();
        const auto store = services.accountStore.resolve();
        for (const auto& account :
             {Account(Account::Provider::github, QUrl("https://api.github.com"), "octocat", "t1"),
              Account(Account::Provider::gitlab, QUrl("https://gitlab.com/api"), "marta", "t2")})
            if (store->add(account))
                return 1;
        if (loading)
            fakes.api->scriptRepositories(Result<QList<Repository>>::success(
                {Repository{"1", "mirevale", "https://github.com/octocat/mirevale"},
                 Repository{"2", "mirevale-site", "https://github.com/octocat/site"},
                 Repository{"3", "tools", "https://gitlab.com/marta/tools"}}));
        else
            fakes.api->scriptRepositories(
                Result<QList<Repository>>::failure(threeAccountsFailed()));
        model = std::make_unique<RepositorySearchViewModel>(
            store, services.repositoryDataLoader.resolve(), services.repositoryPinner.resolve(),
            SearchViewModelBase::HideWindow{},
            SearchViewModelBase::Services{fakes.mainQueue, fakes.backgroundQueue,
                                          std::make_shared<testing::RecordingUrlOpener>(),
                                          std::make_shared<testing::InMemoryPasteboard>(),
                                          services.searchLogger()});
        model->load(false);
        for (int turn = 0; turn < 10 && model->state() == SearchViewModelBase::Loading; ++turn) {
            fakes.backgroundQueue->runAll();
            fakes.mainQueue->runAll();
        }
        if (loading)
            model->load(true); // and left running
        bar->setProperty("model", QVariant::fromValue<SearchViewModelBase*>(model.get()));
    }

    if (!popover.isEmpty()) {
        QTest::qWait(50);
        QQuickItem* icon =
            itemProperty(bar, popover == QStringLiteral("help") ? "helpIcon" : "errorIcon");
        if (!icon) {
            std::fprintf(stderr, "the bar shows no %s icon\n", qPrintable(popover));
            return 1;
        }
        click(root.searchPanel(), *icon);
    }
    QTest::qWait(300);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (!screen.save(output, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s: %dx%d, panel at %d,%d\n", qPrintable(output), screen.width(), screen.height(),
                root.searchPanel().x(), root.searchPanel().y());
    return 0;
}
