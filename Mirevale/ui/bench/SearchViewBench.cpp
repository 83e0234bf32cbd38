// Figures of the result list at 10,000 and 100,000 results, in the real view
// on a real window: the time from a new query (what the search field hands
// over after its 0.1 s delay) to the next frame on screen, beside the view
// model's own share of it, and from a load's delivery to its first frame.
// Run it on an X server (scripts/bench-search-view.sh starts Xvfb) or with
// QT_QPA_PLATFORM=offscreen.

#include "core/services/ServiceContainer.hpp"
#include "mirevale/HeapSlack.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryClipboard.hpp"
#include "testing/RecordingUrlOpener.hpp"
#include "testing/ScriptedLoader.hpp"
#include "ui/engine/ViewEngine.hpp"
#include "ui/engine/ViewServices.hpp"
#include "ui/shared/HideWindowAction.hpp"
#include "viewmodels/bench/SearchBenchNames.hpp"
#include "viewmodels/panel/SearchPanelViewModel.hpp"
#include "viewmodels/search/SearchViewModel.hpp"
#include "viewmodels/search/SearchViewModelFactory.hpp"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace mirevale;
using namespace mirevale::bench;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// When frames take the scene and when they reach the screen, written by the
// render thread.
class FrameClock {
public:
    explicit FrameClock(QQuickWindow& window) {
        // The scene is copied for rendering while the main thread waits.
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [this] { synced_.store(Clock::now().time_since_epoch().count()); },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] { swapped_.store(Clock::now().time_since_epoch().count()); },
            Qt::DirectConnection);
    }

    // The swap of the first frame that took the scene after `changed`, or
    // nothing after 5 s. A frame already in flight at `changed` does not count.
    std::optional<Clock::time_point> frameAfter(Clock::time_point changed) const {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        std::optional<Clock::time_point> sync;
        while (Clock::now() < deadline) {
            if (!sync) {
                const Clock::time_point synced{Clock::duration(synced_.load())};
                if (synced > changed)
                    sync = synced;
            }
            if (sync) {
                const Clock::time_point swapped{Clock::duration(swapped_.load())};
                if (swapped > *sync)
                    return swapped;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return std::nullopt;
    }

private:
    std::atomic<Clock::rep> synced_{0};
    std::atomic<Clock::rep> swapped_{0};
};

// Everything the tab's view reaches, over fakes; loads send what the bench scripts.
struct Views {
    testing::FakeServices fakes;
    ServiceContainer container{fakes.facilities()};
    std::shared_ptr<NotificationCenter> center = container.notificationCenter.resolve();
    std::shared_ptr<testing::ScriptedLoader<Repository>> loader =
        std::make_shared<testing::ScriptedLoader<Repository>>();
    NotificationBridge notifications{center};
    ui::ViewServices services{notifications};
    SearchViewModelFactory factory{sources(), modelServices()};
    SearchPanelViewModel panel{
        container.userSettings.resolve(), center, container.mainQueue.resolve(),
        [] { return std::chrono::system_clock::now(); }, container.searchLogger()};
    ui::HideWindowAction noWindow;
    std::unique_ptr<QQmlEngine> engine = ui::ViewEngine::make();

    Views() {
        services.setSearchViewModelFactory(&factory);
        services.attach(*engine);
    }

    SearchViewModelFactory::Sources sources() {
        auto sources = SearchViewModelFactory::sourcesOf(container);
        sources.repositoryDataLoader = [this] { return AnyDataLoader<Repository>(loader); };
        return sources;
    }

    SearchViewModelBase::Services modelServices() {
        return {fakes.mainQueue, fakes.backgroundQueue,
                std::make_shared<testing::RecordingUrlOpener>(),
                std::make_shared<testing::InMemoryClipboard>(), container.searchLogger()};
    }

    void deliver() {
        while (fakes.backgroundQueue->runAll() + fakes.mainQueue->runAll() > 0) {
        }
    }
};

template <class Done> bool waitUntil(Done done) {
    for (int turn = 0; turn < 5000 && !done(); ++turn)
        QTest::qWait(1);
    return done();
}

} // namespace

int main(int argc, char** argv) {
    process::keepHeapSlack(process::RefreshHeapSlack);
    // The renderer the program draws with.
    ui::ViewEngine::chooseRenderer();
    QGuiApplication application(argc, argv);

    NameMaker maker;
    QStringList allNames;
    for (int i = 0; i < 100000; ++i)
        allNames.append(maker.name());
    const QStringList typed = typing(allNames).keystrokes;

    Views views;
    QQuickWindow window;
    window.resize(680, 420);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    const FrameClock frames(window);

    std::printf("result list benchmark: %lld keystrokes, platform %s, graphics %d, window "
                "680x420\n\n",
                qlonglong(typed.size()), qPrintable(QGuiApplication::platformName()),
                int(window.rendererInterface()->graphicsApi()));
    std::printf("%8s | %21s | %28s | %28s | %10s\n", "", "load", "keystroke -> list updated",
                "keystroke -> frame swapped", "model only");
    std::printf("%8s | %10s %10s | %8s %8s %8s | %8s %8s %8s | %10s\n", "results", "list shown",
                "to frame", "median", "p90", "max", "median", "p90", "max", "median");

    for (const qsizetype count : {qsizetype(10000), qsizetype(100000)}) {
        const QList<Repository> items = makeRepositories(allNames.first(count));
        views.panel.setQuery(QString());
        views.loader->scripts.push_back({{items}, {}});
        std::unique_ptr<QQuickItem> view = ui::ViewEngine::createView(
            *views.engine, QStringLiteral("panel/RepositorySearchView"),
            {{QStringLiteral("panel"), QVariant::fromValue(&views.panel)},
             {QStringLiteral("hideWindow"), QVariant::fromValue(&views.noWindow)}});
        if (!view)
            return 1;
        view->setParentItem(window.contentItem());
        view->setSize(window.size());

        // The clear area starts the load one turn after it shows.
        SearchViewModelBase* model = nullptr;
        if (!waitUntil([&] {
                model = view->property("model").value<SearchViewModelBase*>();
                return model && model->state() == SearchViewModelBase::Loading;
            })) {
            std::fprintf(stderr, "the view did not load\n");
            return 1;
        }
        QTest::qWait(50);
        const auto delivered = Clock::now();
        views.deliver();
        const auto listShown = Clock::now();
        window.update();
        const auto firstFrame = frames.frameAfter(listShown);
        if (!firstFrame || model->filteredCount() != count) {
            std::fprintf(stderr, "the results did not show\n");
            return 1;
        }

        std::vector<double> updated;
        std::vector<double> swapped;
        for (int round = 0; round < 3; ++round) {
            for (const QString& query : typed) {
                QTest::qWait(2); // the previous frame is out
                const auto start = Clock::now();
                views.panel.setQuery(query);
                const auto listUpdated = Clock::now();
                // A query that changes nothing on screen still gets its frame.
                window.update();
                const auto swap = frames.frameAfter(listUpdated);
                if (!swap) {
                    std::fprintf(stderr, "no frame after a keystroke\n");
                    return 1;
                }
                updated.push_back(ms(listUpdated - start));
                swapped.push_back(ms(*swap - start));
            }
            views.panel.setQuery(QString());
            window.update();
            frames.frameAfter(Clock::now());
        }
        view.reset();

        // The same keystrokes on a model alone, as the search benchmark times them.
        RepositorySearchViewModel alone(views.container.accountStore.resolve(),
                                        AnyDataLoader<Repository>(views.loader),
                                        views.container.repositoryPinner.resolve(),
                                        SearchViewModelBase::HideWindow(), views.modelServices());
        alone.setItems(items);
        std::vector<double> modelOnly;
        for (int round = 0; round < 3; ++round) {
            for (const QString& query : typed) {
                const auto start = Clock::now();
                alone.setQuery(query);
                modelOnly.push_back(ms(Clock::now() - start));
            }
            alone.setQuery(QString());
        }

        std::printf("%8lld | %10.1f %10.1f | %8.2f %8.2f %8.2f | %8.2f %8.2f %8.2f | %10.3f\n",
                    qlonglong(count), ms(listShown - delivered), ms(*firstFrame - delivered),
                    percentile(updated, 0.5), percentile(updated, 0.9), percentile(updated, 1.0),
                    percentile(swapped, 0.5), percentile(swapped, 0.9), percentile(swapped, 1.0),
                    percentile(modelOnly, 0.5));
    }
    std::printf(
        "\nload: from the loaded list handed to the model until the list has taken it (list\n"
        "shown) and until its first frame.\n"
        "list updated: the query set until the model has filtered and the list view has\n"
        "taken the change; frame swapped: until the next frame is on screen. The query is\n"
        "what the search field hands over 0.1 s after an edit.\n");
    return 0;
}
