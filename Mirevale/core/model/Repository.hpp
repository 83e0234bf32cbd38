#pragma once

#include "core/desktop/UrlOpener.hpp"
#include "core/json/DecodingError.hpp"
#include "mirevale/Expected.hpp"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace mirevale {

// One repository of one of the accounts, as the library lists it.
struct Repository {
    // The single group of all repositories; its header is empty.
    class Section {
    public:
        enum Value { none };

        constexpr Section(Value value)
            : value_(value) {}
        constexpr operator Value() const { return value_; }

        static std::optional<Section> fromRawValue(QStringView raw);
        QString rawValue() const { return {}; }
        int sortOrder() const { return 0; }

    private:
        Value value_;
    };

    QString id; // opaque item id from the library: identity and pin-store key
    QString name;
    QString url;
    bool pinned = false; // not part of the JSON form

    static QString itemKind() { return QStringLiteral("repository"); }
    Section section() const { return Section::none; }
    // Pinned repositories first within the one group.
    int sortRank() const { return pinned ? 0 : 1; }
    bool open(UrlOpener& opener) const;

    bool operator==(const Repository&) const = default;

    // Reads "id", "name" and "url", all required; other keys are ignored.
    static Expected<Repository, DecodingError> fromJson(const QJsonValue& value,
                                                        const QString& path);
};

} // namespace mirevale
