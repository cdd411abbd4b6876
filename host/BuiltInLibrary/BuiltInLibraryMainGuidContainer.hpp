#pragma once

#include "GSRoot/Guid.hpp"
#include "GSRoot/UnID.hpp"

namespace BL {

// Assumed: the built-in general object part.
// The host's built-in library parts that other parts derive from.
enum class BuiltInLibPartID : Int32 {
    GeneralObjectLibPartID = 120,  // the general object every placeable object derives from
};

// The main identifiers of the built-in library parts. They never change.
class BuiltInLibraryMainGuidContainer {
public:
    static BuiltInLibraryMainGuidContainer& GetInstance();

    // The null identifier for an id the host does not know.
    GS::Guid GetMainGuid(BuiltInLibPartID id) const;
    // The part's unique identifier with a null revision.
    GS::UnID GetUnIDWithNullRevGuid(BuiltInLibPartID id) const;
};

}  // namespace BL
