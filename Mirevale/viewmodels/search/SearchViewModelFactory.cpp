#include "viewmodels/search/SearchViewModelFactory.hpp"

#include "viewmodels/search/SearchViewModel.hpp"

namespace mirevale {

SearchViewModelFactory::Sources SearchViewModelFactory::sourcesOf(ServiceContainer& services) {
    return {
        [&services] { return services.accountStore.resolve(); },
        [&services] { return services.repositoryDataLoader.resolve(); },
        [&services] { return services.mergeRequestDataLoader.resolve(); },
        [&services] { return services.repositoryPinner.resolve(); },
        [&services] { return services.mergeRequestPinner.resolve(); },
    };
}

SearchViewModelFactory::SearchViewModelFactory(Sources sources,
                                               SearchViewModelBase::Services services)
    : sources_(std::move(sources))
    , services_(std::move(services)) {}

SearchViewModelBase* SearchViewModelFactory::make(SearchTab tab,
                                                  SearchViewModelBase::HideWindow hideWindow,
                                                  QObject* parent) const {
    switch (tab) {
    case SearchTab::repositories: {
        // In the order the tab view resolves them: store, loader, pin store.
        auto accountStore = sources_.accountStore();
        auto loader = sources_.repositoryDataLoader();
        auto pinner = sources_.repositoryPinner();
        return new RepositorySearchViewModel(std::move(accountStore), std::move(loader),
                                             std::move(pinner), std::move(hideWindow), services_,
                                             parent);
    }
    case SearchTab::mergeRequests: {
        auto accountStore = sources_.accountStore();
        auto loader = sources_.mergeRequestDataLoader();
        auto pinner = sources_.mergeRequestPinner();
        return new MergeRequestSearchViewModel(std::move(accountStore), std::move(loader),
                                               std::move(pinner), std::move(hideWindow), services_,
                                               parent);
    }
    }
    return nullptr;
}

} // namespace mirevale
