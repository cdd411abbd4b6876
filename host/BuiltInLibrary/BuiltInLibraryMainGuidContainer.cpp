/*
 * Hands out one instance, made on first use, that maps each built-in part id to a fixed main GUID
 * (the null GUID for any other id), and pairs that GUID with a null revision GUID to form the
 * part's UnID.
 */
#include "BuiltInLibrary/BuiltInLibraryMainGuidContainer.hpp"

namespace BL {

BuiltInLibraryMainGuidContainer& BuiltInLibraryMainGuidContainer::GetInstance() {
    static BuiltInLibraryMainGuidContainer instance;
    return instance;
}

GS::Guid BuiltInLibraryMainGuidContainer::GetMainGuid(BuiltInLibPartID id) const {
    switch (id) {
        case BuiltInLibPartID::GeneralObjectLibPartID:
            return GS::Guid("6E1E2C5A-2F0B-4D61-9C55-1B7A3C0E4F20");
    }
    return GS::Guid();
}

GS::UnID BuiltInLibraryMainGuidContainer::GetUnIDWithNullRevGuid(BuiltInLibPartID id) const {
    return GS::UnID{GetMainGuid(id), GS::Guid()};
}

}  // namespace BL
