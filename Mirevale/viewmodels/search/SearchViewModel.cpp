#include "viewmodels/search/SearchViewModel.hpp"

namespace mirevale {

template class SearchViewModel<Repository>;
template class SearchViewModel<MergeRequest>;

} // namespace mirevale
