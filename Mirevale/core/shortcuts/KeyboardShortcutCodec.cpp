#include "core/shortcuts/KeyboardShortcutCodec.hpp"

#include "core/shortcuts/ShortcutKeyTable.hpp"
#include "core/shortcuts/ShortcutModifiers.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace mirevale {

namespace {

const QString keyCodeField = QStringLiteral("carbonKeyCode");
const QString modifiersField = QStringLiteral("carbonModifiers");

Expected<int, QString> integerField(const QJsonObject& object, const QString& field) {
    const QJsonValue value = object.value(field);
    if (value.isUndefined())
        return QStringLiteral("no %1").arg(field);
    if (!value.isDouble())
        return QStringLiteral("%1 is not a number").arg(field);
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return QStringLiteral("%1 is not an integer").arg(field);
    return int(number);
}

KeyboardShortcutCodec::Decoded decodeText(const QString& text) {
    if (text.trimmed() == u"false")
        return std::optional<KeyboardShortcut>();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("not JSON (%1)").arg(error.errorString());
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    const QJsonObject object = document.object();
    const auto keyCode = integerField(object, keyCodeField);
    if (!keyCode)
        return keyCode.error();
    const auto modifiers = integerField(object, modifiersField);
    if (!modifiers)
        return modifiers.error();
    if (!ShortcutKeyTable::fromCarbon(*keyCode))
        return QStringLiteral("unknown key code %1").arg(*keyCode);
    if (!ShortcutModifiers::isKnown(*modifiers))
        return QStringLiteral("unknown modifier bits 0x%1")
            .arg(uint(*modifiers & ~ShortcutModifiers::all), 0, 16);
    return std::optional(KeyboardShortcut{*keyCode, *modifiers});
}

} // namespace

KeyboardShortcutCodec::Decoded KeyboardShortcutCodec::decode(const QVariant& stored) {
    if (!stored.isValid())
        return std::optional<KeyboardShortcut>();
    switch (stored.typeId()) {
    case QMetaType::Bool:
        if (!stored.toBool())
            return std::optional<KeyboardShortcut>();
        return QStringLiteral("true, not a shortcut");
    case QMetaType::QString:
        return decodeText(stored.toString());
    case QMetaType::QByteArray:
        return decodeText(QString::fromUtf8(stored.toByteArray()));
    default:
        return QStringLiteral("a value of type %1, not JSON text")
            .arg(QLatin1StringView(stored.metaType().name()));
    }
}

QString KeyboardShortcutCodec::encode(const KeyboardShortcut& shortcut) {
    const QJsonObject object{{keyCodeField, shortcut.carbonKeyCode},
                             {modifiersField, shortcut.carbonModifiers}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace mirevale
