#pragma once

#include "core/SearchBarCommand.hpp"
#include "viewmodels/NotificationBridge.hpp"
#include "viewmodels/SearchPanelViewModel.hpp"
#include "viewmodels/SearchTab.hpp"
#include "viewmodels/SearchTabViewModel.hpp"
#include "viewmodels/SearchViewModelBase.hpp"

#include <QObject>
#include <QtQml/qqmlregistration.h>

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

class SearchBarCommand : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SearchBarCommand)
    QML_SINGLETON
    Q_PROPERTY(mirevale::searchbar::Command insertTab MEMBER insertTab CONSTANT)
    Q_PROPERTY(mirevale::searchbar::Command insertBacktab MEMBER insertBacktab CONSTANT)
    Q_PROPERTY(mirevale::searchbar::Command moveUp MEMBER moveUp CONSTANT)
    Q_PROPERTY(mirevale::searchbar::Command moveDown MEMBER moveDown CONSTANT)
    Q_PROPERTY(mirevale::searchbar::Command insertNewline MEMBER insertNewline CONSTANT)
    Q_PROPERTY(mirevale::searchbar::Command cancelOperation MEMBER cancelOperation CONSTANT)

public:
    using Value = mirevale::SearchBarCommand;
    static constexpr Value insertTab = Value::insertTab;
    static constexpr Value insertBacktab = Value::insertBacktab;
    static constexpr Value moveUp = Value::moveUp;
    static constexpr Value moveDown = Value::moveDown;
    static constexpr Value insertNewline = Value::insertNewline;
    static constexpr Value cancelOperation = Value::cancelOperation;
};

} // namespace mirevale::ui::qmltypes
