#include "core/provider/HTTPMirevaleAPI.hpp"

#include "core/json/CompactJsonWriter.hpp"
#include "core/provider/AnswerReader.hpp"
#include "core/provider/ResponseError.hpp"
#include "mirevale/libmirevale.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace mirevale {
namespace {

// An answer text taken over from the library, released exactly once.
class LibraryAnswer {
public:
    LibraryAnswer(char* text, const std::function<void(char*)>& release)
        : text_(text)
        , release_(release) {}
    ~LibraryAnswer() {
        if (text_)
            release_(text_);
    }
    LibraryAnswer(const LibraryAnswer&) = delete;
    LibraryAnswer& operator=(const LibraryAnswer&) = delete;

    bool isNull() const { return text_ == nullptr; }
    // The bytes before the first NUL, not copied.
    QByteArray bytes() const {
        return QByteArray::fromRawData(text_, qsizetype(std::strlen(text_)));
    }

private:
    char* text_;
    const std::function<void(char*)>& release_;
};

QByteArray listRequest(const QList<Account>& accounts) {
    CompactJsonWriter writer;
    writer.beginObject().key(QStringLiteral("accounts")).beginArray();
    for (const Account& account : accounts)
        account.writeJson(writer);
    writer.endArray().endObject();
    return writer.take();
}

QByteArray accountRequest(const Account& account) {
    CompactJsonWriter writer;
    writer.beginObject().key(QStringLiteral("account"));
    account.writeJson(writer);
    writer.endObject();
    return writer.take();
}

// Calls one C function with the request; the buffer is ours and lives for the call.
char* call(const HTTPMirevaleAPI::LibraryCalls::Call& function, QByteArray request) {
    return function(request.data()); // data() of a QByteArray is NUL-terminated
}

// The library's list call, asking the caller's question when there is one.
HTTPMirevaleAPI::LibraryCalls::ListCall
libraryListCall(char* (*stoppable)(char*, MirevaleShouldStop, void*)) {
    return [stoppable](char* request, const MirevaleAPI::ShouldStop& shouldStop) {
        const MirevaleShouldStop ask = [](void* context) {
            return (*static_cast<const MirevaleAPI::ShouldStop*>(context))() ? 1 : 0;
        };
        return stoppable(request, shouldStop ? ask : nullptr,
                         const_cast<void*>(static_cast<const void*>(&shouldStop)));
    };
}

// One error object as its conversion, several as multipleErrors in answer order.
std::optional<MirevaleAPIError> combinedError(const QList<ResponseError>& errors,
                                              const QList<Account>& accounts) {
    if (errors.isEmpty())
        return std::nullopt;
    if (errors.size() == 1)
        return errors.front().apiError(accounts);
    std::vector<MirevaleAPIError> converted;
    converted.reserve(std::size_t(errors.size()));
    for (const ResponseError& error : errors)
        converted.push_back(error.apiError(accounts));
    return MirevaleAPIError::multipleErrors(std::move(converted));
}

template <class Item>
Result<QList<Item>> makeResult(ListAnswer<Item> answer, const QList<Account>& accounts) {
    const auto error = combinedError(answer.errors, accounts);
    if (!error)
        return Result<QList<Item>>::success(std::move(answer.items));
    if (!answer.items.isEmpty())
        return Result<QList<Item>>::partial(std::move(answer.items), *error);
    return Result<QList<Item>>::failure(*error);
}

template <class Item>
Result<QList<Item>> listCall(const HTTPMirevaleAPI::LibraryCalls::ListCall& function,
                             const MirevaleAPI::ShouldStop& shouldStop,
                             const std::function<void(char*)>& release,
                             const QList<Account>& accounts, const QString& itemsKey) {
    QByteArray request = listRequest(accounts);
    // data() of a QByteArray is NUL-terminated; the buffer lives for the call.
    const LibraryAnswer answer(function(request.data(), shouldStop), release);
    if (answer.isNull())
        return Result<QList<Item>>::failure(MirevaleAPIError::libEmptyResponse());
    auto read = AnswerReader::list<Item>(answer.bytes(), itemsKey);
    if (!read)
        return Result<QList<Item>>::failure(std::move(read).error());
    return makeResult(std::move(read).value(), accounts);
}

} // namespace

HTTPMirevaleAPI::LibraryCalls HTTPMirevaleAPI::libraryCalls() {
    return LibraryCalls{&::getAccount, libraryListCall(&::getRepositoriesUnlessStopped),
                        libraryListCall(&::getMergeRequestsUnlessStopped),
                        [](char* text) { std::free(text); }};
}

HTTPMirevaleAPI::HTTPMirevaleAPI()
    : HTTPMirevaleAPI(libraryCalls()) {}

HTTPMirevaleAPI::HTTPMirevaleAPI(LibraryCalls calls)
    : calls_(std::move(calls)) {}

Result<QList<Repository>> HTTPMirevaleAPI::getRepositories(const QList<Account>& accounts,
                                                           const ShouldStop& shouldStop) const {
    return listCall<Repository>(calls_.getRepositories, shouldStop, calls_.release, accounts,
                                QStringLiteral("repositories"));
}

Result<QList<MergeRequest>> HTTPMirevaleAPI::getMergeRequests(const QList<Account>& accounts,
                                                              const ShouldStop& shouldStop) const {
    return listCall<MergeRequest>(calls_.getMergeRequests, shouldStop, calls_.release, accounts,
                                  QStringLiteral("mergeRequests"));
}

Expected<Account, AnyError> HTTPMirevaleAPI::getAccount(const Account& account) const {
    const LibraryAnswer answer(call(calls_.getAccount, accountRequest(account)), calls_.release);
    if (answer.isNull())
        return AnyError(MirevaleAPIError::libEmptyResponse());
    auto document = AnswerReader::document(answer.bytes());
    if (!document)
        return AnyError(std::move(document).error());
    auto errors = AnswerReader::errors(*document);
    if (!errors)
        return AnyError(std::move(errors).error());
    auto data = document->optionalObject(QStringLiteral("data"));
    if (!data)
        return AnyError(std::move(data).error());
    // The whole answer is read before its errors count: an unreadable one is a decoding error.
    std::optional<Account> confirmed;
    if (data->has_value()) {
        const QString key = QStringLiteral("account");
        if (const auto value = (*data)->optionalValue(key)) {
            auto read = Account::fromJson(*value, (*data)->pathOf(key));
            if (!read)
                return AnyError(std::move(read).error());
            confirmed = std::move(read).value();
        }
    }
    if (auto error = combinedError(*errors, {account}))
        return AnyError(std::move(*error));
    if (!confirmed)
        return AnyError(MirevaleAPIError::unauthorized(account));
    // No provider gives out such a name; stored, it would only burden every load and view.
    if (const auto length = confirmed->username.size(); length > Account::maxUsernameLength)
        return AnyError(MirevaleAPIError::unexpectedResponse(
            account, QStringLiteral("the answer's user name has %1 characters, more than any "
                                    "provider allows (%2)")
                         .arg(length)
                         .arg(Account::maxUsernameLength)));
    return std::move(*confirmed);
}

} // namespace mirevale
