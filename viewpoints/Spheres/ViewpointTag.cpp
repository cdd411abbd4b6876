#include "Spheres/ViewpointTag.hpp"

#include <string>

#include "Json/Serialization.hpp"

namespace mirlec::services::SphereTracking {

GS::UniString TagText(const ViewpointTag& tag) {
    return Mirlec::Json::Serialize(tag, true);
}

ViewpointTag ReadTagBytes(const char* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) return {};
    const std::string text(bytes, size);
    // The parser reads up to a zero byte: bytes after one would be silently dropped.
    if (text.find('\0') != std::string::npos) return {};
    return Mirlec::Json::Deserialize<ViewpointTag>(text.c_str());
}

}  // namespace mirlec::services::SphereTracking
