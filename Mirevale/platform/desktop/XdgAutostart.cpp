#include "platform/desktop/XdgAutostart.hpp"

#include "core/support/ApplicationId.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace mirevale::platform {

XdgAutostart::XdgAutostart()
    : XdgAutostart(QCoreApplication::applicationFilePath()) {}

XdgAutostart::XdgAutostart(QString executablePath)
    : executablePath_(std::move(executablePath)) {}

QString XdgAutostart::entryPath() {
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG base-directory rules: a relative path is ignored.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QStringLiteral("/.config");
    return configHome + QStringLiteral("/autostart/") + QString::fromLatin1(applicationId) +
           QStringLiteral(".desktop");
}

QString XdgAutostart::execValue(const QString& executablePath) {
    // An argument in double quotes, with ", `, $ and \ escaped by a backslash,
    // and % doubled, since a lone % starts a field code.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        else if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    // Then the escapes of every string value, which readers undo first.
    QString value;
    for (const QChar c : quoted) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QByteArray XdgAutostart::entryContents() const {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Mirevale\n"
                          "Exec=%1\n")
        .arg(execValue(executablePath_))
        .toUtf8();
}

bool XdgAutostart::isEnabled() const {
    return QFileInfo(entryPath()).isFile();
}

std::optional<QString> XdgAutostart::setEnabled(bool enabled) {
    const QString path = entryPath();
    if (!enabled) {
        QFile entry(path);
        if (!entry.exists() || entry.remove())
            return std::nullopt;
        return QStringLiteral("cannot remove %1: %2").arg(path, entry.errorString());
    }
    if (!QFileInfo(executablePath_).isAbsolute())
        return QStringLiteral("the executable's path is unknown");
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create %1").arg(folder);
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, entry.errorString());
    entry.write(entryContents());
    if (!entry.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, entry.errorString());
    return std::nullopt;
}

} // namespace mirevale::platform
