#include "core/model/Repository.hpp"

#include "core/json/JsonObjectReader.hpp"
#include "core/model/ResultItem.hpp"

namespace mirevale {

std::optional<Repository::Section> Repository::Section::fromRawValue(QStringView raw) {
    if (raw.isEmpty())
        return Section(none);
    return std::nullopt;
}

bool Repository::open(UrlOpener& opener) const {
    return openResultItemUrl(url, opener);
}

Expected<Repository, DecodingError> Repository::fromJson(const QJsonValue& value,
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
    return Repository{std::move(id).value(), std::move(name).value(), std::move(url).value()};
}

static_assert(ResultItem<Repository> && Pinnable<Repository>);

} // namespace mirevale
