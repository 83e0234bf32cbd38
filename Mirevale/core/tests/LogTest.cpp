#include "core/logging/Log.hpp"

#include "core/logging/LogFormat.hpp"
#include "platform/process/JournaldLogSink.hpp"
#include "testing/CapturingLogSink.hpp"

#include <QtTest>

using namespace mirevale;

class LogTest : public QObject {
    Q_OBJECT

private slots:
    void privacyRendering_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("rendered");
        QTest::newRow("public text") << "key: %{public}s"
                                     << "key: pinnedResults.repository";
        QTest::newRow("private text") << "url: %{private}s"
                                      << "url: <private>";
        QTest::newRow("unmarked text") << "ids: %s"
                                       << "ids: <private>";
        QTest::newRow("public Boolean") << "flag: %{bool,public}d"
                                        << "flag: true";
        QTest::newRow("unmarked Boolean") << "flag: %{bool}d"
                                          << "flag: <private>";
        QTest::newRow("public number") << "count: %{public}ld"
                                       << "count: 3";
        QTest::newRow("unmarked number") << "count: %d"
                                         << "count: <private>";
        QTest::newRow("private wins over public") << "%{public,private}s"
                                                  << "<private>";
        QTest::newRow("object placeholder") << "%{public}@"
                                            << "pinnedResults.repository";
        QTest::newRow("percent sign") << "100%% done"
                                      << "100% done";
        QTest::newRow("no placeholder") << "load accounts"
                                        << "load accounts";
        QTest::newRow("not a placeholder") << "50%!"
                                           << "50%!";
    }
    void privacyRendering() {
        QFETCH(QString, format);
        QFETCH(QString, rendered);
        // Each row takes the argument of its own kind from the front.
        QList<LogArgument> arguments;
        if (format.contains("bool"))
            arguments = {LogArgument(true)};
        else if (format.contains('d'))
            arguments = {LogArgument(3)};
        else
            arguments = {LogArgument("pinnedResults.repository")};
        QCOMPARE(LogFormat::render(format, arguments), rendered);
    }

    void placeholdersAndArgumentsThatDoNotPairUp() {
        const QList<LogArgument> one{LogArgument("a")};
        QCOMPARE(LogFormat::render(u"%{public}s and %{public}s", one), "a and <missing>");
        QCOMPARE(LogFormat::render(u"%{public}s and %s", {}), "<missing> and <private>");
        const QList<LogArgument> two{LogArgument("a"), LogArgument("b")};
        QCOMPARE(LogFormat::render(u"%{public}s", two), "a");
        QCOMPARE(LogFormat::render(u"cut %{public", one), "cut ");
    }

    void accountLineShowsIdAndProviderButHidesTheAddress() {
        auto sink = std::make_shared<testing::CapturingLogSink>();
        Log::accounts(sink).notice(
            "add account (id: %{public}s, provider: %{public}s, url: %{private}s)",
            QString("0F8FAD5B-D9CB-469F-A165-70867728950E"), QString("GitHub"),
            QString("https://api.github.com/"));
        QCOMPARE(sink->entries(),
                 (QList<LogEntry>{
                     {"app.mirevale.Mirevale", "accounts", LogLevel::notice,
                      "add account (id: 0F8FAD5B-D9CB-469F-A165-70867728950E, provider: GitHub, "
                      "url: <private>)"}}));
    }

    void levelsAndCategories() {
        auto sink = std::make_shared<testing::CapturingLogSink>();
        Log::search(sink).debug("get pinned item IDs from user defaults (key: %{public}s): %s",
                                "pinnedResults.repository", "[\"aWQ=\"]");
        Log::general(sink).info("load controllers...");
        Log::onboarding(sink).notice("onboarding started");
        Log::accounts(sink).error("failed to load accounts: %{public}s", "no keyring");
        const auto entries = sink->entries();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0].category, "search");
        QCOMPARE(entries[0].level, LogLevel::debug);
        QCOMPARE(
            entries[0].message,
            "get pinned item IDs from user defaults (key: pinnedResults.repository): <private>");
        QCOMPARE(entries[1].category, "general");
        QCOMPARE(entries[1].level, LogLevel::info);
        QCOMPARE(entries[2].category, "onboarding");
        QCOMPARE(entries[2].level, LogLevel::notice);
        QCOMPARE(entries[3].category, "accounts");
        QCOMPARE(entries[3].level, LogLevel::error);
        for (const auto& entry : entries)
            QCOMPARE(entry.subsystem, "app.mirevale.Mirevale");
        QCOMPARE(int(LogLevel::debug), 7);
        QCOMPARE(int(LogLevel::info), 6);
        QCOMPARE(int(LogLevel::notice), 5);
        QCOMPARE(int(LogLevel::error), 3);
    }

    void systemLoggersUseTheApplicationId() {
        QCOMPARE(Log::subsystem(), "app.mirevale.Mirevale");
        const auto sink = std::make_shared<testing::CapturingLogSink>();
        QCOMPARE(Log::general(sink).category(), "general");
        QCOMPARE(Log::search(sink).category(), "search");
        QCOMPARE(Log::accounts(sink).category(), "accounts");
        QCOMPARE(Log::onboarding(sink).category(), "onboarding");
        QCOMPARE(Log::search(sink).subsystem(), "app.mirevale.Mirevale");
    }

    // With or without a journal on this machine, writing never fails the caller.
    void journaldSinkAcceptsAnEntry() {
        platform::JournaldLogSink sink;
        sink.write({"app.mirevale.Mirevale", "general", LogLevel::debug, "log test %s 100%"});
    }
};

QTEST_GUILESS_MAIN(LogTest)
#include "LogTest.moc"
