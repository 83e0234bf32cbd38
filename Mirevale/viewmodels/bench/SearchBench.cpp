// Figures of the search at 10,000 to 100,000 results: the one-off costs when
// a load's answer arrives (the library writing it, the application reading it
// into items, the view model folding the names) and the cost of one keystroke
// (filter, order, selection), beside the plain rule that folds every name on
// every keystroke and, when installed, fzf on the same names and queries.

#include "bridge/ListAnswer.hpp"
#include "bridge/ListWriter.hpp"
#include "bridge/Response.hpp"
#include "core/provider/AnswerReader.hpp"
#include "core/provider/HTTPMirevaleAPI.hpp"
#include "core/services/ServiceContainer.hpp"
#include "mirevale/HeapSlack.hpp"
#include "testing/FakeServices.hpp"
#include "testing/InMemoryClipboard.hpp"
#include "testing/RecordingUrlOpener.hpp"
#include "viewmodels/bench/SearchBenchNames.hpp"
#include "viewmodels/search/QueryMatcher.hpp"
#include "viewmodels/search/SearchViewModel.hpp"

#include "json/JsonWriter.hpp"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace mirevale;
using namespace mirevale::bench;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

double median(std::vector<double> values) {
    return percentile(std::move(values), 0.5);
}

// The plain rule: every name folded and split on every keystroke, then a stable sort.
QStringList plainFilter(const QList<Repository>& items, const QString& query) {
    QList<Repository> matching;
    const QStringView trimmed = QueryMatcher::trimmed(query);
    const QStringList words = trimmed.isEmpty() ? QStringList() : QueryMatcher::queryWords(trimmed);
    for (const Repository& item : items)
        if (QueryMatcher::matches(item.name, words))
            matching.append(item);
    std::stable_sort(matching.begin(), matching.end(),
                     [](const auto& a, const auto& b) { return a.sortRank() < b.sortRank(); });
    QStringList ids;
    for (const auto& item : matching)
        ids.append(item.id);
    return ids;
}

// The answer as the library writes it: pages of a hundred items through its
// list writer, joined into the answer block.
struct WrittenAnswer {
    QByteArray text;
    double milliseconds = 0;
};

WrittenAnswer writeAnswer(const QList<Repository>& items) {
    std::vector<std::vector<mirevale::domain::Repository>> pages;
    for (qsizetype i = 0; i < items.size(); i += 100) {
        auto& page = pages.emplace_back();
        for (qsizetype j = i; j < std::min(items.size(), i + 100); ++j)
            page.push_back({items[j].id.toStdString(), "5E1F0000-0000-4000-8000-000000000000",
                            items[j].name.toStdString(), items[j].url.toStdString()});
    }
    const auto start = Clock::now();
    bridge::ListWriter<mirevale::domain::Repository> writer(bridge::writeRepository);
    writer.reserve(std::size_t(items.size()));
    for (auto& page : pages)
        writer.add(std::move(page));
    bridge::ListAnswer answer("repositories");
    answer.addList(writer.finish());
    const json::MallocText text = answer.finish({});
    const double milliseconds = msSince(start);
    return {QByteArray(text.get()), milliseconds};
}

// Reads the answer through the provider bridge, as a load does: the library
// call hands over a copy made beforehand, and the bridge frees it.
double readAnswer(const QByteArray& answer, qsizetype expectedItems) {
    char* copy = static_cast<char*>(std::malloc(std::size_t(answer.size()) + 1));
    std::memcpy(copy, answer.constData(), std::size_t(answer.size()) + 1);
    HTTPMirevaleAPI::LibraryCalls calls;
    calls.getRepositories = [copy](char*, const MirevaleAPI::ShouldStop&) { return copy; };
    calls.release = [](char* text) { std::free(text); };
    const HTTPMirevaleAPI api(calls);
    const Account account(Account::Provider::github, QUrl("https://api.github.com/"), "a", "t");
    const auto start = Clock::now();
    const auto result = api.getRepositories({account});
    const double milliseconds = msSince(start);
    if (!result.isSuccess() || result.value()->size() != expectedItems) {
        std::fprintf(stderr, "the answer was not read\n");
        std::exit(1);
    }
    return milliseconds;
}

double readAnswerStrictly(const QByteArray& answer) {
    const auto start = Clock::now();
    const auto read = AnswerReader::strict<Repository>(answer, QStringLiteral("repositories"));
    const double milliseconds = msSince(start);
    if (!read)
        std::exit(1);
    return milliseconds;
}

struct FzfFigures {
    double medianMs = 0;
    double p90Ms = 0;
};

std::optional<FzfFigures> timeFzf(const QString& fzf, const QString& namesFile,
                                  const QStringList& queries) {
    std::vector<double> times;
    for (const QString& query : queries) {
        QProcess process;
        process.setStandardInputFile(namesFile);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(fzf, {QStringLiteral("--filter"), query});
        if (!process.waitForFinished(60000))
            return std::nullopt;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return FzfFigures{median(times), percentile(times, 0.9)};
}

} // namespace

int main(int argc, char** argv) {
    process::keepHeapSlack(process::RefreshHeapSlack);
    QCoreApplication application(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QDir().mkpath(outDir);

    NameMaker maker;
    QStringList allNames;
    for (int i = 0; i < 100000; ++i)
        allNames.append(maker.name());
    const Typing queries = typing(allNames);
    const QStringList& typed = queries.keystrokes;
    const QString fzf = QStandardPaths::findExecutable(QStringLiteral("fzf"));

    std::printf("search benchmark: %lld keystrokes typing %lld queries: %s\n",
                qlonglong(typed.size()), qlonglong(queries.queries.size()),
                qPrintable(queries.queries.join(QStringLiteral(", "))));
    std::printf("names are written to %s\n\n", qPrintable(QDir(outDir).absolutePath()));

    std::printf("one-off, when a load's answer arrives (ms, median of 5)\n");
    std::printf("%8s %10s | %12s %12s %12s | %12s %12s\n", "results", "answer", "library",
                "app reads", "app reads", "view model", "reload,");
    std::printf("%8s %10s | %12s %12s %12s | %12s %12s\n", "", "MB", "writes", "(scanner)",
                "(strict)", "takes items", "same names");
    for (const qsizetype count : {qsizetype(10000), qsizetype(60000), qsizetype(100000)}) {
        const QList<Repository> items = makeRepositories(allNames.first(count));
        std::vector<double> writes, reads, strictReads, takes, retakes;
        QByteArray answer;
        for (int round = 0; round < 6; ++round) {
            WrittenAnswer written = writeAnswer(items);
            answer = std::move(written.text);
            const double read = readAnswer(answer, count);
            const double strict = readAnswerStrictly(answer);

            testing::FakeServices s;
            ServiceContainer container(s.facilities());
            RepositorySearchViewModel model(
                container.accountStore.resolve(), container.repositoryDataLoader.resolve(),
                container.repositoryPinner.resolve(), SearchViewModelBase::HideWindow(),
                {s.mainQueue, s.backgroundQueue, std::make_shared<testing::RecordingUrlOpener>(),
                 std::make_shared<testing::InMemoryClipboard>(), container.searchLogger()});
            auto start = Clock::now();
            model.setItems(items);
            const double take = msSince(start);
            // A reload with every name known and one pin more.
            QList<Repository> again = items;
            again[count / 2].pinned = true;
            start = Clock::now();
            model.setItems(again);
            const double retake = msSince(start);
            if (round == 0)
                continue; // warming up
            writes.push_back(written.milliseconds);
            reads.push_back(read);
            strictReads.push_back(strict);
            takes.push_back(take);
            retakes.push_back(retake);
        }
        std::printf("%8lld %10.1f | %12.2f %12.2f %12.2f | %12.2f %12.2f\n", qlonglong(count),
                    double(answer.size()) / 1e6, median(writes), median(reads), median(strictReads),
                    median(takes), median(retakes));
    }

    std::printf("\none keystroke: filter, order and select the first result (ms)\n");
    std::printf("%8s | %8s %8s %8s | %12s | %10s %10s | %8s\n", "results", "median", "p90", "max",
                "plain rule", "fzf", "fzf", "agree");
    std::printf("%8s | %8s %8s %8s | %12s | %10s %10s | %8s\n", "", "", "", "", "median*", "median",
                "p90", "");
    for (const qsizetype count : {qsizetype(10000), qsizetype(100000)}) {
        const QStringList names = allNames.first(count);
        const QList<Repository> items = makeRepositories(names);
        const QString namesFile = QDir(outDir).filePath(QStringLiteral("names-%1.txt").arg(count));
        QFile file(namesFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write((names.join(u'\n') + u'\n').toUtf8());
        file.close();

        testing::FakeServices s;
        ServiceContainer container(s.facilities());
        RepositorySearchViewModel model(
            container.accountStore.resolve(), container.repositoryDataLoader.resolve(),
            container.repositoryPinner.resolve(), SearchViewModelBase::HideWindow(),
            {s.mainQueue, s.backgroundQueue, std::make_shared<testing::RecordingUrlOpener>(),
             std::make_shared<testing::InMemoryClipboard>(), container.searchLogger()});
        model.setItems(items);

        std::vector<double> keystrokeTimes;
        for (int round = 0; round < 3; ++round) {
            for (const QString& query : typed) {
                const auto start = Clock::now();
                model.setQuery(query);
                keystrokeTimes.push_back(msSince(start));
            }
            model.setQuery(QString());
        }

        // The plain rule is slow, so only every sixth keystroke is timed.
        std::vector<double> plainTimes;
        bool agree = true;
        for (qsizetype i = 0; i < typed.size(); i += 6) {
            const auto start = Clock::now();
            const QStringList plain = plainFilter(items, typed[i]);
            plainTimes.push_back(msSince(start));
            model.setQuery(typed[i]);
            QStringList shown;
            for (const Repository& item : model.filteredItems())
                shown.append(item.id);
            agree = agree && shown == plain;
        }

        std::optional<FzfFigures> fzfFigures;
        if (!fzf.isEmpty())
            fzfFigures = timeFzf(fzf, namesFile, typed);
        std::printf("%8lld | %8.3f %8.3f %8.3f | %12.2f | ", qlonglong(count),
                    median(keystrokeTimes), percentile(keystrokeTimes, 0.9),
                    percentile(keystrokeTimes, 1.0), median(plainTimes));
        if (fzfFigures)
            std::printf("%10.2f %10.2f | ", fzfFigures->medianMs, fzfFigures->p90Ms);
        else
            std::printf("%10s %10s | ", "-", "-");
        std::printf("%8s\n", agree ? "yes" : "NO");
    }
    std::printf("\n* the plain rule folds and splits every name on every keystroke; every sixth "
                "keystroke timed\n");
    std::printf("fzf: %s\n", fzf.isEmpty()
                                 ? "not installed (apt-get install fzf), no comparison"
                                 : "one `fzf --filter QUERY < names` process per keystroke, "
                                   "start-up and reading the names included; fuzzy, not "
                                   "word-prefix, matching");
    return 0;
}
