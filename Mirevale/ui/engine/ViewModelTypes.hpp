#pragma once

#include "core/desktop/ProductLinks.hpp"
#include "core/events/SettingsView.hpp"
#include "viewmodels/onboarding/OnboardingViewModel.hpp"
#include "viewmodels/panel/SearchFieldModel.hpp"
#include "viewmodels/panel/SearchPanelViewModel.hpp"
#include "viewmodels/panel/SearchTabViewModel.hpp"
#include "viewmodels/preferences/AccountListModel.hpp"
#include "viewmodels/preferences/AddAccountModel.hpp"
#include "viewmodels/preferences/GeneralSettingsModel.hpp"
#include "viewmodels/search/SearchTab.hpp"
#include "viewmodels/search/SearchViewModelBase.hpp"
#include "viewmodels/shared/NotificationBridge.hpp"
#include "viewmodels/shared/ShortcutRecorderModel.hpp"

#include <QObject>
#include <QUrl>
#include <QtQml/qqml.h>

// The view models and enumerations of the layers below, named in the Mirevale
// module. The views never make view models themselves: the composition root
// and the services hand them in.
namespace mirevale::ui::qmltypes {

struct NotificationBridge {
    Q_GADGET
    QML_FOREIGN(mirevale::NotificationBridge)
    QML_NAMED_ELEMENT(NotificationBridge)
    QML_UNCREATABLE("Reached through ViewServices.notifications.")
};

struct OnboardingViewModel {
    Q_GADGET
    QML_FOREIGN(mirevale::OnboardingViewModel)
    QML_NAMED_ELEMENT(OnboardingViewModel)
    QML_UNCREATABLE("Made by the composition root.")
};

struct SearchPanelViewModel {
    Q_GADGET
    QML_FOREIGN(mirevale::SearchPanelViewModel)
    QML_NAMED_ELEMENT(SearchPanelViewModel)
    QML_UNCREATABLE("Made by the composition root.")
};

struct SearchTabViewModel {
    Q_GADGET
    QML_FOREIGN(mirevale::SearchTabViewModel)
    QML_NAMED_ELEMENT(SearchTabViewModel)
    QML_UNCREATABLE("Owned by the panel's view model.")
};

// The preferences' view models, made by ViewServices.preferences for the view
// that owns them.
struct AddAccountModel {
    Q_GADGET
    QML_FOREIGN(mirevale::AddAccountModel)
    QML_NAMED_ELEMENT(AddAccountModel)
    QML_UNCREATABLE("Made by ViewServices.preferences for its sheet.")
};

struct AccountListModel {
    Q_GADGET
    QML_FOREIGN(mirevale::AccountListModel)
    QML_NAMED_ELEMENT(AccountListModel)
    QML_UNCREATABLE("Made by ViewServices.preferences.")
};

struct GeneralSettingsModel {
    Q_GADGET
    QML_FOREIGN(mirevale::GeneralSettingsModel)
    QML_NAMED_ELEMENT(GeneralSettingsModel)
    QML_UNCREATABLE("Made by ViewServices.preferences.")
};

struct ShortcutRecorderModel {
    Q_GADGET
    QML_FOREIGN(mirevale::ShortcutRecorderModel)
    QML_NAMED_ELEMENT(ShortcutRecorderModel)
    QML_UNCREATABLE("Made for its view by the composition root or ViewServices.preferences.")
};

struct SearchFieldModel {
    Q_GADGET
    QML_FOREIGN(mirevale::SearchFieldModel)
    QML_NAMED_ELEMENT(SearchFieldModel)
    QML_UNCREATABLE("Owned by the panel's view model.")
};

// One result tab's search view model; its enumerations are capitalised, so
// QML names them directly (SearchViewModelBase.ListContent).
struct SearchViewModelBase {
    Q_GADGET
    QML_FOREIGN(mirevale::SearchViewModelBase)
    QML_NAMED_ELEMENT(SearchViewModelBase)
    QML_UNCREATABLE("Made by ViewServices.makeSearchViewModel() for a tab's view.")
};

// QML reaches an enumeration's values by name only when the names begin with a
// capital, and ours do not; so each enumeration the views name is a singleton
// of constants, read as `SearchTab.mergeRequests`.

class SearchTab : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SearchTab)
    QML_SINGLETON
    Q_PROPERTY(mirevale::searchtab::SearchTab repositories MEMBER repositories CONSTANT)
    Q_PROPERTY(mirevale::searchtab::SearchTab mergeRequests MEMBER mergeRequests CONSTANT)

public:
    using Value = mirevale::SearchTab;
    static constexpr Value repositories = Value::repositories;
    static constexpr Value mergeRequests = Value::mergeRequests;
};

class OnboardingState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(OnboardingState)
    QML_SINGLETON
    Q_PROPERTY(mirevale::OnboardingViewModel::State eulaAgreement MEMBER eulaAgreement CONSTANT)
    Q_PROPERTY(mirevale::OnboardingViewModel::State hotkey MEMBER hotkey CONSTANT)
    Q_PROPERTY(mirevale::OnboardingViewModel::State finished MEMBER finished CONSTANT)

public:
    using Value = mirevale::OnboardingViewModel::State;
    static constexpr Value eulaAgreement = Value::eulaAgreement;
    static constexpr Value hotkey = Value::hotkey;
    static constexpr Value finished = Value::finished;
};

// The preferences window's tabs, as `SettingsView.general`.
class SettingsView : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SettingsView)
    QML_SINGLETON
    Q_PROPERTY(mirevale::SettingsView::Tab accounts MEMBER accounts CONSTANT)
    Q_PROPERTY(mirevale::SettingsView::Tab general MEMBER general CONSTANT)

public:
    using Value = mirevale::SettingsView::Tab;
    static constexpr Value accounts = Value::accounts;
    static constexpr Value general = Value::general;
};

// The product's web pages that views link to.
class ProductLinks : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ProductLinks)
    QML_SINGLETON
    Q_PROPERTY(QUrl licenseAgreement READ licenseAgreement CONSTANT)
    Q_PROPERTY(QUrl privacyPolicy READ privacyPolicy CONSTANT)

public:
    QUrl licenseAgreement() const { return QUrl(mirevale::ProductLinks::licenseAgreement); }
    QUrl privacyPolicy() const { return QUrl(mirevale::ProductLinks::privacyPolicy); }
};

} // namespace mirevale::ui::qmltypes
