#pragma once

#include "core/logging/Log.hpp"
#include "core/model/Account.hpp"
#include "core/provider/MirevaleAPIError.hpp"
#include "core/results/DataLoaderError.hpp"
#include "viewmodels/search/SearchViewModelBase.hpp"

#include <QUrl>

namespace mirevale::testing {

// An error of a kind the search knows nothing of.
struct ForeignError {
    QString description() const { return QStringLiteral("foreign"); }
};

// A tab's search whose state the test sets: what the search bar reads of it
// (state, error texts, whether results are on screen) and nothing more.
class ScriptedSearchViewModel final : public SearchViewModelBase {
    Q_OBJECT

public:
    explicit ScriptedSearchViewModel(QObject* parent = nullptr)
        : SearchViewModelBase({}, {nullptr, nullptr, nullptr, nullptr, Log::search(nullptr)},
                              parent) {}

    // Failures as a load reports them.
    static AnyError providerErrors(const QStringList& usernames) {
        std::vector<MirevaleAPIError> errors;
        for (const QString& username : usernames)
            errors.push_back(MirevaleAPIError::unauthorized(
                Account(Account::Provider::github, QUrl("https://api.github.com"), username)));
        return MirevaleAPIError::multipleErrors(std::move(errors));
    }

    void failWith(AnyError error) { setFailed(std::move(error)); }

    // A load running with that many results on screen.
    Q_INVOKABLE void startLoading(int resultsOnScreen) {
        filteredCount_ = resultsOnScreen;
        emit filteredItemsChanged();
        setLoading();
    }
    Q_INVOKABLE void succeed() { setSucceeded(); }
    // Failures of accounts with these user names.
    Q_INVOKABLE void failForAccounts(const QStringList& usernames) {
        failWith(providerErrors(usernames));
    }
    Q_INVOKABLE void failForNoAccounts() { failWith(DataLoaderError(DataLoaderError::noAccounts)); }
    Q_INVOKABLE void failForeign() { failWith(ForeignError{}); }

    int filteredCount() const override { return filteredCount_; }
    int itemCount() const override { return filteredCount_; }
    void load(bool) override {}
    void filter(const QString&) override {}
    void navigate(int) override {}
    void selectItem(int) override {}
    void hoverItemAt(int) override {}
    void openSelectedItem() override {}
    void copySelectedItemURL() override {}
    void pinItemAt(int) override {}
    void unpinItemAt(int) override {}
    void togglePinAt(int) override {}
    void togglePinOfSelectedItem() override {}
    QStringList sectionNames() const override { return {}; }

protected:
    int positionOfID(const QString&) const override { return -1; }
    QVariant filteredData(int, int) const override { return {}; }

private:
    int filteredCount_ = 0;
};

} // namespace mirevale::testing
