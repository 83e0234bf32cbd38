// Shows the search panel as the program builds it, in one of a few scenes,
// and saves what the screen shows to the PNG file named by the first
// argument. Run it on an X server of its own (scripts/screenshot-search-panel.sh
// does). Scenes: repositories (the default), merge-requests, no-results,
// no-accounts, empty (no content installed), help, errors, hostile-names
// (names with line breaks, NUL, an override and 100 KB), hostile-errors (the
// error popover for a user name of a megabyte and a provider's long answer).
// "--dark" draws it with a dark palette.
#include "app/CompositionRoot.hpp"
#include "core/provider/MirevaleAPIError.hpp"
#include "testing/FakeServices.hpp"
#include "testing/window/ScreenshotPalette.hpp"
#include "testing/window/WindowDriver.hpp"
#include "ui/engine/ViewEngine.hpp"
#include "viewmodels/search/SearchViewModelBase.hpp"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>

using namespace mirevale;

namespace {

const QStringList sceneNames = {
    QStringLiteral("repositories"),    QStringLiteral("merge-requests"),
    QStringLiteral("no-results"),      QStringLiteral("no-accounts"),
    QStringLiteral("empty"),           QStringLiteral("help"),
    QStringLiteral("errors"),          QStringLiteral("unreadable-entries"),
    QStringLiteral("keyring-refused"), QStringLiteral("hostile-names"),
    QStringLiteral("hostile-errors")};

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

// What a hostile provider may answer: a user name of a megabyte, another with
// a line break and an override, and a long answer of many lines.
MirevaleAPIError hostileAccountsFailed() {
    const Account huge(Account::Provider::github, QUrl("https://api.github.com"),
                       QString(1 << 20, u'n'));
    const Account broken(Account::Provider::gitlab, QUrl("https://gitlab.com/api"),
                         QStringLiteral("eve\n\u202Elyn"));
    return MirevaleAPIError::multipleErrors(
        {MirevaleAPIError::unauthorized(huge),
         MirevaleAPIError::unexpectedResponse(
             broken, QStringLiteral("<html>\n<body>Bad gateway</body>\n</html>\n").repeated(500))});
}

QList<Repository> hostileRepositories() {
    const QString names[] = {QStringLiteral("mirevale/app"),
                             QStringLiteral("ana/\u202Egnp.exe"),
                             QStringLiteral("ana/one\ntwo\r\nthree"),
                             QStringLiteral("ana/cut") + QChar(0) + QStringLiteral("short"),
                             QStringLiteral("ana/") + QString(100'000, u'n'),
                             QStringLiteral("mirevale/website")};
    QList<Repository> items;
    for (const QString& name : names)
        items.append({name.left(20), name, QStringLiteral("https://git.example.com/x")});
    return items;
}

QList<Repository> repositories() {
    const char* names[] = {"mirevale/app",
                           "mirevale/libmirevale",
                           "mirevale/website",
                           "octo/dotfiles",
                           "octo/search-panel-sketches",
                           "platform/gateway",
                           "platform/deploy-tools",
                           "platform/auth.service",
                           "data/warehouse-etl",
                           "data/café-menu",
                           "mobile/ios-client",
                           "mobile/android-client",
                           "infra/terraform-modules",
                           "infra/k8s-config",
                           "docs/handbook",
                           "tools/release-bot",
                           "tools/<b>not bold</b>"};
    QList<Repository> items;
    for (const char* name : names) {
        const QString text = QString::fromUtf8(name);
        items.append({text, text, QStringLiteral("https://git.example.com/") + text});
    }
    return items;
}

QList<MergeRequest> mergeRequests() {
    struct Row {
        const char* id;
        const char* name;
        bool isOwner;
    };
    const Row rows[] = {
        {"101", "Add the result list to the search panel", true},
        {"102", "Pin results from the panel", true},
        {"103", "Fix the cache expiry of merge requests", true},
        {"201", "Bump the provider library to 2.4", false},
        {"202", "Keyboard help: document Ctrl+R", false},
        {"203", "Review: GitLab pagination for large groups", false},
        {"204", "Docs: first-run onboarding screenshots", false},
    };
    QList<MergeRequest> items;
    for (const Row& row : rows)
        items.append({QString::fromLatin1(row.id), QString::fromUtf8(row.name),
                      QStringLiteral("https://git.example.com/pr/") + QLatin1String(row.id),
                      QStringLiteral("mirevale/app"), row.isOwner});
    return items;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool dark = testing::takeDarkOption(argc, argv);
    // The renderer the program draws with.
    ui::ViewEngine::chooseRenderer();
    QApplication application(argc, argv);
    const QString scene = argc > 2 ? QString::fromLocal8Bit(argv[2]) : sceneNames.first();
    if (argc < 2 || argc > 3 || !sceneNames.contains(scene)) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [%s] [--dark]\n", argv[0],
                     qPrintable(sceneNames.join(QLatin1Char('|'))));
        return 2;
    }
    if (dark)
        testing::useDarkPalette();
    testing::FakeServices fakes;
    app::CompositionRoot root(fakes.facilities(), nullptr);
    const Account octo(QUuid::createUuid(), Account::Provider::github,
                       QUrl(QStringLiteral("https://api.github.com")), QStringLiteral("octo"),
                       QStringLiteral("not-a-token"));
    // Stored accounts that cannot all be read: two entries of four, or the whole
    // item when the user does not unlock the keyring.
    const bool storeProblem =
        scene == QStringLiteral("unreadable-entries") || scene == QStringLiteral("keyring-refused");
    if (storeProblem) {
        fakes.keychain->setItem(KeychainStorage::accountsStorageKey,
                                "[" + octo.toJson() + ",{\"provider\":\"gitea\"},{\"id\":1}]");
        if (scene == QStringLiteral("keyring-refused"))
            fakes.keychain->scriptStatus(testing::InMemoryKeychain::Operation::get,
                                         KeychainError::userCancelledStatus);
        root.services().accountStore.resolve()->load();
    } else if (scene != QStringLiteral("no-accounts")) {
        const auto added = root.services().accountStore.resolve()->add(octo);
        if (added) {
            std::fprintf(stderr, "cannot add the account\n");
            return 1;
        }
    }
    fakes.userDefaults->set(QStringLiteral("pinnedResults.repository"),
                            QStringList{QStringLiteral("octo/dotfiles")});
    fakes.userDefaults->set(QStringLiteral("pinnedResults.mergeRequest"),
                            QStringList{QStringLiteral("202")});
    if (scene == QStringLiteral("errors"))
        fakes.api->scriptRepositories(Result<QList<Repository>>::failure(threeAccountsFailed()));
    else if (scene == QStringLiteral("hostile-errors"))
        fakes.api->scriptRepositories(Result<QList<Repository>>::failure(hostileAccountsFailed()));
    else if (scene == QStringLiteral("hostile-names"))
        fakes.api->scriptRepositories(Result<QList<Repository>>::success(hostileRepositories()));
    else
        fakes.api->scriptRepositories(Result<QList<Repository>>::success(repositories()));
    fakes.api->scriptMergeRequests(Result<QList<MergeRequest>>::success(mergeRequests()));

    if (dark)
        testing::useDarkPalette(root.searchPanel());
    if (scene != QStringLiteral("empty"))
        root.searchPanelController().loadMainView();
    if (scene == QStringLiteral("merge-requests"))
        root.searchPanelModel()->tabModel()->switchTo(SearchTab::mergeRequests);
    if (scene == QStringLiteral("no-results"))
        root.searchPanelModel()->setQuery(QStringLiteral("zzqx"));

    QSignalSpy swapped(&root.searchPanel(), &QQuickWindow::frameSwapped);
    root.searchPanelController().presentPanel();
    // Shown once it has the focus, its loads have ended and it has drawn a
    // frame at its final place.
    for (int turn = 0; turn < 100; ++turn) {
        QTest::qWait(50);
        while (fakes.backgroundQueue->runAll() + fakes.mainQueue->runAll() > 0) {
        }
        const auto* content = root.searchPanel().content();
        const auto models =
            content ? content->findChildren<SearchViewModelBase*>() : QList<SearchViewModelBase*>();
        const bool loaded = std::all_of(models.begin(), models.end(), [](auto* model) {
            return model->state() != SearchViewModelBase::Initial &&
                   model->state() != SearchViewModelBase::Loading;
        });
        if (root.searchPanelController().isShowing() && loaded &&
            (content == nullptr) == (scene == QStringLiteral("empty")))
            break;
    }
    // A selected row below the first, reached as a user does: Down twice in the field.
    if (scene == QStringLiteral("repositories") || scene == QStringLiteral("merge-requests")) {
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(&root.searchPanel(), Qt::Key_Down);
        // The pointer over the fifth row: its star shows.
        QTest::mouseMove(&root.searchPanel(), QPoint(200, 200));
    }
    // A popover of the search bar, opened as a click opens it.
    if (scene == QStringLiteral("help") || scene.endsWith(QStringLiteral("errors")) ||
        storeProblem) {
        // The icon made by the failure takes its place in the bar's next layout.
        QTest::qWait(100);
        QQuickItem* bar =
            testing::WindowDriver(root.searchPanel()).byObjectName(QStringLiteral("searchBar"));
        QQuickItem* icon =
            bar ? bar->property(scene == QStringLiteral("help") ? "helpIcon" : "errorIcon")
                      .value<QQuickItem*>()
                : nullptr;
        if (!icon) {
            std::fprintf(stderr, "the search bar shows no %s icon\n", qPrintable(scene));
            return 1;
        }
        const QPointF centre = icon->mapToScene(QPointF(icon->width() / 2, icon->height() / 2));
        QTest::mouseClick(&root.searchPanel(), Qt::LeftButton, {}, centre.toPoint());
    }
    swapped.clear();
    root.searchPanel().update();
    if (!root.searchPanelController().isShowing() || !swapped.wait(5000)) {
        std::fprintf(stderr, "the panel did not show\n");
        return 1;
    }
    QTest::qWait(300);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (!screen.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s (%s): %dx%d, panel at %d,%d\n", argv[1], qPrintable(scene), screen.width(),
                screen.height(), root.searchPanel().x(), root.searchPanel().y());
    return 0;
}
