#include "viewmodels/preferences/AddAccountModel.hpp"

#include "core/provider/MirevaleAPIError.hpp"

#include <algorithm>

namespace mirevale {
namespace {

bool isAlpha(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(char16_t c) {
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isUnreserved(char16_t c) {
    return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

bool isSubDelim(char16_t c) {
    return QStringView(u"!$&'()*+,;=").contains(QChar(c));
}

// Whether every character of the text is one of `allowed` or a complete percent escape.
template <class Allowed> bool consistsOf(QStringView text, Allowed allowed) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'%') {
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1].unicode()) ||
                !isHexDigit(text[i + 2].unicode()))
                return false;
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isPathChar(char16_t c) {
    return isUnreserved(c) || isSubDelim(c) || c == u':' || c == u'@';
}

// An IP literal's inside, "[" and "]" taken off: an IPv6 address (whose
// digits Qt checks afterwards) or "v", hexadecimal digits, "." and more.
bool isIPLiteral(QStringView inside) {
    if (inside.startsWith(u'v') || inside.startsWith(u'V')) {
        const qsizetype dot = inside.indexOf(u'.');
        if (dot < 2 || dot + 1 >= inside.size())
            return false;
        const auto isVersionChar = [](QChar c) { return isHexDigit(c.unicode()); };
        const QStringView version = inside.sliced(1, dot - 1);
        return std::all_of(version.begin(), version.end(), isVersionChar) &&
               std::all_of(inside.begin() + dot + 1, inside.end(), [](QChar c) {
                   return isUnreserved(c.unicode()) || isSubDelim(c.unicode()) || c == u':';
               });
    }
    return !inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar c) {
        return isHexDigit(c.unicode()) || c == u':' || c == u'.';
    });
}

// RFC 3986's `URI` with an authority and a host that is not empty:
// scheme "://" [userinfo "@"] host [":" port] path-abempty ["?" query] ["#" fragment].
// QUrl accepts more than the grammar does, even in its strict mode (letters
// outside ASCII, brackets in the path or query, a second "#"), so the grammar
// is checked here first.
bool isURIWithHost(QStringView text) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 1 || !isAlpha(text[0].unicode()))
        return false;
    for (const QChar c : text.first(colon)) {
        if (!isAlpha(c.unicode()) && !isDigit(c.unicode()) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    QStringView rest = text.sliced(colon + 1);
    if (!rest.startsWith(u"//"))
        return false;
    rest = rest.sliced(2);

    qsizetype authorityEnd = 0;
    while (authorityEnd < rest.size() && !QStringView(u"/?#").contains(rest[authorityEnd]))
        ++authorityEnd;
    QStringView hostAndPort = rest.first(authorityEnd);
    rest = rest.sliced(authorityEnd);

    if (const qsizetype at = hostAndPort.indexOf(u'@'); at >= 0) {
        const auto isUserInfoChar = [](char16_t c) {
            return isUnreserved(c) || isSubDelim(c) || c == u':';
        };
        if (!consistsOf(hostAndPort.first(at), isUserInfoChar))
            return false;
        hostAndPort = hostAndPort.sliced(at + 1);
    }
    QStringView port;
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close < 0 || !isIPLiteral(hostAndPort.sliced(1, close - 1)))
            return false;
        const QStringView after = hostAndPort.sliced(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':'))
            return false;
        port = after.isEmpty() ? after : after.sliced(1);
    } else {
        const qsizetype portColon = hostAndPort.indexOf(u':');
        const QStringView host = portColon < 0 ? hostAndPort : hostAndPort.first(portColon);
        if (host.isEmpty() ||
            !consistsOf(host, [](char16_t c) { return isUnreserved(c) || isSubDelim(c); }))
            return false;
        port = portColon < 0 ? QStringView() : hostAndPort.sliced(portColon + 1);
    }
    if (!std::all_of(port.begin(), port.end(), [](QChar c) { return isDigit(c.unicode()); }))
        return false;

    const qsizetype hash = rest.indexOf(u'#');
    const QStringView fragment = hash < 0 ? QStringView() : rest.sliced(hash + 1);
    rest = hash < 0 ? rest : rest.first(hash);
    const qsizetype question = rest.indexOf(u'?');
    const QStringView query = question < 0 ? QStringView() : rest.sliced(question + 1);
    const QStringView path = question < 0 ? rest : rest.first(question);
    const auto isQueryChar = [](char16_t c) { return isPathChar(c) || c == u'/' || c == u'?'; };
    return consistsOf(path, [](char16_t c) { return isPathChar(c) || c == u'/'; }) &&
           consistsOf(query, isQueryChar) && consistsOf(fragment, isQueryChar);
}

// The user information of an address that passed validatedURL(): anything
// before an "@" in its authority, even nothing.
bool hasUserInfo(QStringView text) {
    const QStringView afterScheme = text.sliced(text.indexOf(u"://") + 3);
    qsizetype authorityEnd = 0;
    while (authorityEnd < afterScheme.size() &&
           !QStringView(u"/?#").contains(afterScheme[authorityEnd]))
        ++authorityEnd;
    return afterScheme.first(authorityEnd).contains(u'@');
}

// What no token or sign-in name holds: a space of any kind, a line break or
// another control or format character (such as a zero-width space).
bool hasSpaceOrControl(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control ||
               c.category() == QChar::Other_Format;
    });
}

} // namespace

AddAccountModel::AddAccountModel(Services services, Account::Provider provider, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , provider_(provider)
    , url_(defaultUrl(provider)) {}

QString AddAccountModel::defaultUrl(Account::Provider provider) {
    switch (provider) {
    case Account::Provider::github:
        return QStringLiteral("https://api.github.com");
    case Account::Provider::gitlab:
        return QStringLiteral("https://gitlab.com/api");
    case Account::Provider::bitbucket:
        return QStringLiteral("https://api.bitbucket.org/2.0");
    }
    return {};
}

std::optional<QUrl> AddAccountModel::validatedURL(const QString& text) {
    if (!isURIWithHost(text))
        return std::nullopt;
    // Qt still refuses what it cannot use: a port above 65535, a malformed
    // IPv6 address, a host name that is not a valid domain name.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void AddAccountModel::setUrl(const QString& url) {
    if (url == url_)
        return;
    url_ = url;
    emit urlChanged();
    updateInputValid();
}

void AddAccountModel::setToken(const QString& token) {
    if (token == token_)
        return;
    token_ = token;
    emit tokenChanged();
    updateInputValid();
}

void AddAccountModel::setSignInName(const QString& signInName) {
    if (signInName == signInName_)
        return;
    signInName_ = signInName;
    emit signInNameChanged();
    updateInputValid();
}

bool AddAccountModel::isInputValid() const {
    return !token_.isEmpty() && !url_.isEmpty() &&
           (provider_ != Account::Provider::bitbucket || !signInName_.isEmpty());
}

void AddAccountModel::updateInputValid() {
    const bool valid = isInputValid();
    if (valid == inputValid_)
        return;
    inputValid_ = valid;
    emit inputValidChanged();
}

void AddAccountModel::setState(State state, const QString& failureText) {
    if (state == state_ && failureText == failureText_)
        return;
    state_ = state;
    failureText_ = failureText;
    emit stateChanged();
}

void AddAccountModel::addAccount() {
    const auto url = validatedURL(url_);
    if (!url) {
        setState(State::Failed, invalidURLText);
        return;
    }
    // A password there would be stored and shown, and never used: the token signs in.
    if (hasUserInfo(url_)) {
        setState(State::Failed, userInfoInURLText);
        return;
    }
    const QString token = token_.trimmed();
    if (token.isEmpty() || hasSpaceOrControl(token)) {
        setState(State::Failed, invalidTokenText);
        return;
    }
    const QString signInName = signInName_.trimmed();
    if ((provider_ == Account::Provider::bitbucket && signInName.isEmpty()) ||
        hasSpaceOrControl(signInName)) {
        setState(State::Failed, invalidSignInNameText);
        return;
    }
    // No user name yet: the provider's answer brings it.
    Account account(provider_, *url, {}, token, signInName);
    services_.logger.info("try to add account (id: %{public}s, provider: %{public}s, url: "
                          "%{private}s)",
                          account.idText(), account.provider.displayName(), url_);
    setState(State::Loading);

    // Two main-queue turns, as before, then the call on the worker. The check
    // needs nothing of the model; only the outcome asks whether it still
    // exists. The worker holds the main queue weakly: at exit it may outlive it.
    auto check = [api = services_.mirevaleAPI, mainQueue = std::weak_ptr(services_.mainQueue),
                  logger = services_.logger, model = QPointer(this), account = std::move(account)] {
        auto outcome = api->getAccount(account);
        if (const auto queue = mainQueue.lock()) {
            queue->async(
                [logger, model, outcome = std::move(outcome)] { deliver(logger, model, outcome); });
        }
    };
    services_.mainQueue->async([mainQueue = services_.mainQueue, checkQueue = services_.checkQueue,
                                check = std::move(check)]() mutable {
        mainQueue->async([checkQueue, check = std::move(check)]() mutable {
            checkQueue->async(std::move(check));
        });
    });
}

void AddAccountModel::deliver(const Logger& logger, QPointer<AddAccountModel> model,
                              const Expected<Account, AnyError>& outcome) {
    if (outcome) {
        logger.info("account successfully added");
        if (model)
            model->receiveAccount(*outcome);
        return;
    }
    const AnyError& error = outcome.error();
    const auto* apiError = error.as<MirevaleAPIError>();
    if (apiError && apiError->as<MirevaleAPIError::InvalidURL>()) {
        if (model)
            model->setState(State::Failed, invalidURLText);
    } else if (apiError && apiError->as<MirevaleAPIError::Unauthorized>()) {
        if (model)
            model->setState(State::Failed, invalidCredentialsText);
    } else if (apiError && apiError->as<MirevaleAPIError::UnexpectedResponse>()) {
        if (model)
            model->setState(State::Failed, unexpectedResponseText);
        logger.error("failed to fetch account for adding (unexpected response): %{public}s",
                     error.description());
    } else {
        if (model)
            model->setState(State::Failed, cannotConnectText);
        logger.error("failed to fetch account for adding: %{public}s", error.description());
    }
}

void AddAccountModel::receiveAccount(const Account& account) {
    // The store tells the views of the new list before it returns; one of
    // them may have let go of this model by then.
    const QPointer self(this);
    const Logger logger = services_.logger;
    const auto error = services_.accountStore->add(account);
    if (error) {
        if (self)
            setState(State::Failed, savingFailedText);
        logger.error("failed to save account: %{public}s", error->description());
        return;
    }
    if (self)
        setState(State::Success);
}

} // namespace mirevale
