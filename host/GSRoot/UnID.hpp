#pragma once

#include "GSRoot/Guid.hpp"

namespace GS {

// A library part's unique identifier: its main identifier and the revision of it.
struct UnID {
    // Assumed: the built-in library part identifier.
    Guid mainGuid;
    Guid revGuid;

    bool operator==(const UnID& other) const = default;
};

}  // namespace GS
