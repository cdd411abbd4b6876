#pragma once

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"

namespace mirlec::services {

// The answer statuses a call of the service takes as success.
inline const GS::Array<Int32> only200{200};
inline const GS::Array<Int32> only201{201};
inline const GS::Array<Int32> okOrCreated{200, 201};

}  // namespace mirlec::services
