#include "viewmodels/SearchViewModel.hpp"

namespace mirevale {

template class SearchViewModel<Repository>;
template class SearchViewModel<MergeRequest>;

} // namespace mirevale
