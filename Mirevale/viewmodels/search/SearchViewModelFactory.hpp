#pragma once

#include "core/accounts/AccountStore.hpp"
#include "core/model/MergeRequest.hpp"
#include "core/model/Repository.hpp"
#include "core/results/AnyDataLoader.hpp"
#include "core/results/AnyResultItemPinner.hpp"
#include "core/services/ServiceContainer.hpp"
#include "viewmodels/search/SearchTab.hpp"
#include "viewmodels/search/SearchViewModelBase.hpp"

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
