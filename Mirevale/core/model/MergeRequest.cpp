#include "core/model/MergeRequest.hpp"

#include "core/json/JsonObjectReader.hpp"
#include "core/model/ResultItem.hpp"

namespace mirevale {

std::optional<MergeRequest::Section> MergeRequest::Section::fromRawValue(QStringView raw) {
    for (const Value value : allCases)
        if (raw == Section(value).rawValue())
            return Section(value);
    return std::nullopt;
}

QString MergeRequest::Section::rawValue() const {
    switch (value_) {
    case created:
        return QStringLiteral("Created");
    case participating:
        return QStringLiteral("Participating");
    case pinned:
        return QStringLiteral("Pinned");
    }
    return {};
}

int MergeRequest::Section::sortOrder() const {
    switch (value_) {
    case pinned:
        return 0;
    case created:
        return 1;
    case participating:
        return 2;
    }
    return 0;
}

MergeRequest::Section MergeRequest::section() const {
    if (pinned)
        return Section::pinned;
    if (isOwner)
        return Section::created;
    return Section::participating;
}

bool MergeRequest::open(UrlOpener& opener) const {
    return openResultItemUrl(url, opener);
}

Expected<MergeRequest, DecodingError> MergeRequest::fromJson(const QJsonValue& value,
                                                             const QString& path) {
    auto reader = JsonObjectReader::from(value, path);
    if (!reader)
        return std::move(reader).error();
    auto id = reader->string(QStringLiteral("id"));
    if (!id)
        return std::move(id).error();
    auto name = reader->string(QStringLiteral("name"));
    if (!name)
        return std::move(name).error();
    auto url = reader->string(QStringLiteral("url"));
    if (!url)
        return std::move(url).error();
    auto repositoryName = reader->string(QStringLiteral("repositoryName"));
    if (!repositoryName)
        return std::move(repositoryName).error();
    auto isOwner = reader->boolean(QStringLiteral("isOwner"));
    if (!isOwner)
        return std::move(isOwner).error();
    return MergeRequest{std::move(id).value(), std::move(name).value(), std::move(url).value(),
                        std::move(repositoryName).value(), *isOwner};
}

static_assert(ResultItem<MergeRequest> && Pinnable<MergeRequest>);

} // namespace mirevale
