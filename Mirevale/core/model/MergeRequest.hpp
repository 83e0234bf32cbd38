#pragma once

#include "core/desktop/UrlOpener.hpp"
#include "core/json/DecodingError.hpp"
#include "mirevale/Expected.hpp"

#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

namespace mirevale {

// One open merge (pull) request of one of the accounts, as the library lists it.
struct MergeRequest {
    // The group a merge request is listed under; the raw value is its header.
    class Section {
    public:
        enum Value { created, participating, pinned };
        static constexpr std::array<Value, 3> allCases{created, participating, pinned};

        constexpr Section(Value value)
            : value_(value) {}
        constexpr operator Value() const { return value_; }

        static std::optional<Section> fromRawValue(QStringView raw);
        // "Created", "Participating", "Pinned".
        QString rawValue() const;
        // Pinned 0, created 1, participating 2.
        int sortOrder() const;

    private:
        Value value_;
    };

    QString id; // opaque item id from the library: identity and pin-store key
    QString name;
    QString url;
    QString repositoryName;
    bool isOwner = false;
    bool pinned = false; // not part of the JSON form

    static QString itemKind() { return QStringLiteral("mergeRequest"); }
    // Pinned first, whoever opened it; then created by the user; else participating.
    Section section() const;
    // The pinned group already sorts first.
    int sortRank() const { return 0; }
    bool open(UrlOpener& opener) const;

    bool operator==(const MergeRequest&) const = default;

    // Reads "id", "name", "url", "repositoryName" and "isOwner", all required;
    // other keys are ignored.
    static Expected<MergeRequest, DecodingError> fromJson(const QJsonValue& value,
                                                          const QString& path);
};

} // namespace mirevale
