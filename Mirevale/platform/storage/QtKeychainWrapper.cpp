#include "platform/storage/QtKeychainWrapper.hpp"

#include "platform/storage/KeychainJobThread.hpp"
#include "platform/storage/SecretServiceSearch.hpp"

#include <memory>
#include <qt6keychain/keychain.h>

namespace mirevale::platform {
namespace {

static_assert(KeychainError::itemNotFoundStatus == QKeychain::EntryNotFound);
static_assert(KeychainError::userCancelledStatus == QKeychain::AccessDeniedByUser);
static_assert(KeychainError::successStatus == QKeychain::NoError);

const QString addOperation = QStringLiteral("add");
const QString deleteOperation = QStringLiteral("delete");
const QString getOperation = QStringLiteral("get");

} // namespace

QtKeychainWrapper::QtKeychainWrapper(QString serviceName)
    : serviceName_(std::move(serviceName)) {}

QtKeychainWrapper::Outcome QtKeychainWrapper::run(
    const QString& key,
    const std::function<QKeychain::Job*(const QString& service)>& makeJob) const {
    KeychainJobThread& thread = KeychainJobThread::shared();
    if (thread.isCurrentThread())
        return {QKeychain::OtherError, QStringLiteral("called from the keychain thread"), {}};

    // Written under the thread's wait lock, once.
    auto answer = std::make_shared<std::optional<Outcome>>();
    const QString service = serviceName_;
    const bool posted = thread.post([answer, makeJob, service, key, &thread] {
        // Owned by QtKeychain from here: it deletes the job once it has finished.
        QKeychain::Job* job = makeJob(service);
        job->setKey(key);
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        auto answered = std::make_shared<bool>(false);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [answer, answered, &thread](QKeychain::Job* finished) {
                             if (*answered)
                                 return;
                             *answered = true;
                             Outcome outcome{finished->error(), finished->errorString(), {}};
                             if (const auto* read =
                                     qobject_cast<const QKeychain::ReadPasswordJob*>(finished))
                                 outcome.data = read->binaryData();
                             thread.complete([&] { *answer = std::move(outcome); });
                         });
        job->start();
    });
    if (!posted)
        return {QKeychain::OtherError, QStringLiteral("the keychain thread has stopped"), {}};
    // The user may never answer an unlock prompt: termination ends the wait.
    if (!thread.await([&answer] { return answer->has_value(); }))
        return {QKeychain::OtherError, QStringLiteral("the program is ending"), {}};
    return std::move(**answer);
}

std::optional<KeychainError> QtKeychainWrapper::set(const QByteArray& data, const QString& key) {
    // Text mode stores exactly these bytes; anything that is not UTF-8 text
    // would not come back unchanged, so it is refused rather than altered.
    const QString text = QString::fromUtf8(data);
    if (text.toUtf8() != data || data.contains('\0'))
        return KeychainError::otherError(addOperation, QKeychain::OtherError,
                                         QStringLiteral("the value is not UTF-8 text"));
    const Outcome outcome = run(key, [text](const QString& service) {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setTextData(text);
        return job;
    });
    return KeychainError::fromStatus(addOperation, outcome.status, outcome.message);
}

std::optional<KeychainError> QtKeychainWrapper::remove(const QString& key) {
    // The Secret Service reports no error for a missing item; look first so
    // that a missing item is reported as such.
    auto existing = read(key, deleteOperation);
    if (!existing)
        return existing.error();
    if (!existing->has_value())
        return KeychainError::itemNotFound(deleteOperation);
    const Outcome outcome =
        run(key, [](const QString& service) { return new QKeychain::DeletePasswordJob(service); });
    return KeychainError::fromStatus(deleteOperation, outcome.status, outcome.message);
}

Expected<std::optional<QByteArray>, KeychainError> QtKeychainWrapper::data(const QString& key) {
    return read(key, getOperation);
}

Expected<std::optional<QByteArray>, KeychainError>
QtKeychainWrapper::read(const QString& key, const QString& operation) const {
    Outcome outcome =
        run(key, [](const QString& service) { return new QKeychain::ReadPasswordJob(service); });
    if (outcome.status == KeychainError::itemNotFoundStatus) {
        if (auto error = confirmMissing(key, operation))
            return *std::move(error);
        return std::optional<QByteArray>();
    }
    if (auto error = KeychainError::fromStatus(operation, outcome.status, outcome.message))
        return *std::move(error);
    return std::optional<QByteArray>(std::move(outcome.data));
}

std::optional<KeychainError> QtKeychainWrapper::confirmMissing(const QString& key,
                                                               const QString& operation) const {
    // QtKeychain's Secret Service backend keeps the item under user = the key,
    // server = the service name, type = "plaintext" or "base64" and xdg:schema
    // = "org.qt.keychain", and looks it up by user, server and each type in
    // turn; user and server alone match both forms.
    const auto found = SecretServiceSearch::search(
        {{QStringLiteral("user"), key}, {QStringLiteral("server"), serviceName_}});
    if (!found)
        return KeychainError::otherError(operation, QKeychain::OtherError, found.error());
    switch (*found) {
    case SecretServiceSearch::Found::nothing:
        return std::nullopt;
    case SecretServiceSearch::Found::locked:
        return KeychainError::otherError(operation, QKeychain::AccessDenied,
                                         QStringLiteral("the keyring is locked"));
    case SecretServiceSearch::Found::unlocked:
        break;
    }
    // Appeared since, or is there in a form the lookup missed: either way it
    // is not missing.
    return KeychainError::otherError(operation, QKeychain::OtherError,
                                     QStringLiteral("the item exists but could not be read"));
}

} // namespace mirevale::platform
