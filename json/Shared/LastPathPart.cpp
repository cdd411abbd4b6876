/*
 * The result views the caller's text, which must outlive it; find_last_of matches either
 * separator.
 */
#include "Shared/LastPathPart.hpp"

namespace mirlec::shared {

std::string_view LastPathPart(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace mirlec::shared
