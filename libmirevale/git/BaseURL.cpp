#include "git/BaseURL.hpp"

namespace mirevale::git {

domain::Expected<BaseURL> BaseURL::parse(std::string_view) {
    return domain::wrapFront(domain::ErrInvalidURL(), "parser not built");
}

BaseURL BaseURL::joined(std::string_view) const {
    return *this;
}

std::string BaseURL::toString() const {
    return {};
}

} // namespace mirevale::git
