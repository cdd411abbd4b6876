#pragma once

#include "GSRoot/Guid.hpp"

namespace GS {

// Assumed: the built-in library part identifier.
// A library part's unique identifier: its main identifier and the revision of it.
struct UnID {
    Guid mainGuid;
    Guid revGuid;

    bool operator==(const UnID& other) const = default;
};

}  // namespace GS
