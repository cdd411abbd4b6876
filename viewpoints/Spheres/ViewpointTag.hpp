#pragma once

#include <cstddef>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"

namespace mirlec::services::SphereTracking {

// The tag every marker sphere carries in its element user data: its issue, its viewpoint and the
// sphere element itself. Stored as the compact JSON text with unset members left out, in UTF-8,
// exactly its bytes.
class ViewpointTag : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::Property<Int32> issue{"issue"};
    Mirlec::Json::Property<Int32> viewpoint{"viewpoint"};
    Mirlec::Json::Property<GS::Guid> sphere{"sphere"};

    MIRLEC_JSON_MEMBERS(issue, viewpoint, sphere)
};

// The tag's bytes as stored on a sphere.
GS::UniString TagText(const ViewpointTag& tag);

// The tag read from exactly `size` stored bytes (no terminating zero is looked for). Bytes that
// are not one JSON object, a zero byte among them, give a tag with no member set.
ViewpointTag ReadTagBytes(const char* bytes, std::size_t size);

}  // namespace mirlec::services::SphereTracking
