#include "core/logging/LogFormat.hpp"

#include <QStringList>

namespace mirevale {
namespace {

bool isConversion(QChar c) {
    return QStringView(u"diouxXcfFeEgGaAs@p").contains(c);
}

bool isLengthOrFlag(QChar c) {
    return QStringView(u"hlqLjzt-+ #0123456789.").contains(c);
}

QString renderValue(const LogArgument::Value& value, QChar conversion, bool asBoolean) {
    return std::visit(
        [&](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QString>) {
                return v;
            } else if constexpr (std::is_same_v<V, bool>) {
                if (asBoolean || conversion == u's' || conversion == u'@')
                    return v ? QStringLiteral("true") : QStringLiteral("false");
                return v ? QStringLiteral("1") : QStringLiteral("0");
            } else if constexpr (std::is_same_v<V, double>) {
                return QString::number(v);
            } else {
                if (asBoolean)
                    return v != 0 ? QStringLiteral("true") : QStringLiteral("false");
                if (conversion == u'x' || conversion == u'p')
                    return QString::number(v, 16);
                if (conversion == u'X')
                    return QString::number(v, 16).toUpper();
                return QString::number(v);
            }
        },
        value);
}

} // namespace

QString LogFormat::render(QStringView format, std::span<const LogArgument> arguments) {
    QString out;
    out.reserve(format.size());
    std::size_t next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c != u'%') {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out.append(u'%');
            i += 2;
            continue;
        }
        // %[{modifiers}][flags, width, length]conversion
        qsizetype j = i + 1;
        QStringList modifiers;
        if (j < format.size() && format[j] == u'{') {
            const qsizetype close = format.indexOf(u'}', j);
            if (close < 0)
                break; // an unfinished placeholder ends the message
            for (const QStringView modifier : format.mid(j + 1, close - j - 1).split(u','))
                modifiers.append(modifier.trimmed().toString());
            j = close + 1;
        }
        while (j < format.size() && isLengthOrFlag(format[j]))
            ++j;
        if (j >= format.size() || !isConversion(format[j])) {
            out.append(format.mid(i, j - i)); // not a placeholder: kept as written
            i = j;
            continue;
        }
        const QChar conversion = format[j];
        i = j + 1;

        const bool isPublic = modifiers.contains(QStringLiteral("public")) &&
                              !modifiers.contains(QStringLiteral("private"));
        const bool hasValue = next < arguments.size();
        const LogArgument* argument = hasValue ? &arguments[next] : nullptr;
        ++next;
        if (!isPublic)
            out.append(privateValue);
        else if (!argument)
            out.append(missingValue);
        else
            out.append(renderValue(argument->value(), conversion,
                                   modifiers.contains(QStringLiteral("bool"))));
    }
    return out;
}

} // namespace mirevale
