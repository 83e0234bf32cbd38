#include "ui/engine/ViewEngine.hpp"
#include "ui/engine/ViewServices.hpp"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QtTest>

using namespace mirevale;
using namespace mirevale::ui;

namespace {

QStringList moduleFiles(const QStringList& patterns) {
    QStringList files;
    QDirIterator it(QStringLiteral(":/qt/qml/Mirevale"), patterns, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

} // namespace

// Every view of the module compiles with the Qt Quick modules installed on
// this machine: a module that the set-up did not install fails here.
class QmlModuleTest : public QObject {
    Q_OBJECT

private slots:
    void everyViewLoads_data() {
        QTest::addColumn<QString>("file");
        const QStringList files = moduleFiles({QStringLiteral("*.qml")});
        QVERIFY(files.size() >= 8);
        for (const QString& file : files)
            QTest::newRow(qPrintable(file.section('/', -1))) << file;
    }

    void everyViewLoads() {
        QFETCH(QString, file);
        const std::shared_ptr<QQmlEngine> engine = ViewEngine::make();
        const auto center = std::make_shared<NotificationCenter>();
        NotificationBridge notifications(center);
        ViewServices services(notifications);
        services.attach(*engine);

        QFile source(file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        if (!source.readAll().contains("pragma Singleton")) {
            QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc") + file));
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            return;
        }
        // A singleton is not made as a component, but through a view that names it.
        const QString name = file.section('/', -1).section('.', 0, 0);
        QQmlComponent user(engine.get());
        user.setData(QStringLiteral("import QtQml\nimport Mirevale\n"
                                    "QtObject { readonly property QtObject instance: %1 }")
                         .arg(name)
                         .toUtf8(),
                     QUrl(QStringLiteral("qrc:/test/SingletonUser.qml")));
        const std::unique_ptr<QObject> object(user.create());
        QVERIFY2(object, qPrintable(user.errorString()));
        QVERIFY(object->property("instance").value<QObject*>() != nullptr);
    }

    // The pictures with a dark variant name one that is there, and a dark
    // palette picks it; those without keep theirs.
    void aDarkThemeTakesTheDarkVariants() {
        const std::shared_ptr<QQmlEngine> engine = ViewEngine::make();
        QQmlComponent user(engine.get());
        user.setData("import QtQml\nimport Mirevale\n"
                     "QtObject {\n"
                     "    readonly property var variants: Theme.darkVariants\n"
                     "    readonly property string github: Theme.asset(\"GithubIcon\")\n"
                     "    readonly property string gitlab: Theme.asset(\"GitlabIcon\")\n"
                     "}",
                     QUrl(QStringLiteral("qrc:/test/ThemeUser.qml")));
        const std::unique_ptr<QObject> object(user.create());
        QVERIFY2(object, qPrintable(user.errorString()));
        const QStringList variants = object->property("variants").toStringList();
        QVERIFY(variants.contains("GithubIcon"));
        for (const QString& name : variants)
            QVERIFY2(!QImage(":/qt/qml/Mirevale/assets/" + name + ".dark.svg").isNull(),
                     qPrintable(name));
        QCOMPARE(object->property("github").toString(),
                 QStringLiteral("qrc:/qt/qml/Mirevale/assets/GithubIcon.svg"));

        const QPalette light = QGuiApplication::palette();
        QPalette dark = light;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
        dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
        QGuiApplication::setPalette(dark);
        QTRY_COMPARE(object->property("github").toString(),
                     QStringLiteral("qrc:/qt/qml/Mirevale/assets/GithubIcon.dark.svg"));
        QCOMPARE(object->property("gitlab").toString(),
                 QStringLiteral("qrc:/qt/qml/Mirevale/assets/GitlabIcon.svg"));
        QGuiApplication::setPalette(light);
    }

    void everyAssetLoads_data() {
        QTest::addColumn<QString>("file");
        const QStringList files = moduleFiles({QStringLiteral("*.svg"), QStringLiteral("*.png")});
        QVERIFY(!files.isEmpty());
        for (const QString& file : files)
            QTest::newRow(qPrintable(file.section('/', -1))) << file;
    }

    void everyAssetLoads() {
        QFETCH(QString, file);
        const QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
    }
};

QTEST_MAIN(QmlModuleTest)
#include "QmlModuleTest.moc"
