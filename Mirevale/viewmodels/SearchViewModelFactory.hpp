#pragma once

#include "core/AccountStore.hpp"
#include "core/AnyDataLoader.hpp"
#include "core/AnyResultItemPinner.hpp"
#include "core/MergeRequest.hpp"
#include "core/Repository.hpp"
#include "core/ServiceContainer.hpp"
#include "viewmodels/SearchTab.hpp"
#include "viewmodels/SearchViewModelBase.hpp"

#include <functional>
#include <memory>

namespace mirevale {

// Makes the search view model of a result tab each time the tab's content is
// built. Each model gets the one account store and the pin store of its kind,
// and a loader of its own, each resolved anew at every creation.
class SearchViewModelFactory {
public:
    // Where a model's collaborators come from; each call is one resolution.
    struct Sources {
        std::function<std::shared_ptr<AccountStore>()> accountStore;
        std::function<AnyDataLoader<Repository>()> repositoryDataLoader;
        std::function<AnyDataLoader<MergeRequest>()> mergeRequestDataLoader;
        std::function<AnyResultItemPinner<Repository>()> repositoryPinner;
        std::function<AnyResultItemPinner<MergeRequest>()> mergeRequestPinner;
    };
    // The container's registrations (a new loader at each resolution).
    static Sources sourcesOf(ServiceContainer& services);

    SearchViewModelFactory(Sources sources, SearchViewModelBase::Services services);

    // A new model of the tab's result kind, in its initial state and loading
    // nothing yet; `parent` owns it, so it ends with the view that shows it.
    SearchViewModelBase* make(SearchTab tab, SearchViewModelBase::HideWindow hideWindow,
                              QObject* parent) const;

private:
    Sources sources_;
    SearchViewModelBase::Services services_;
};

} // namespace mirevale
