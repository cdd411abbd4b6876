#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ACAPI/LibraryPart.hpp"
#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"

namespace vhost {

struct LibPartSectionData {
    API_LibPartSectionType type = 0;
    Int16 subIdent = 0;
    std::string bytes;
};

// One library part of the project.
struct LibraryPartRecord {
    Int32 index = 0;  // from 1
    API_LibTypeID type = 0;
    GS::UniString name;
    std::string parentUnID;
    std::string ownUnID;
    bool isTemplate = false;
    bool isPlaceable = false;
    std::optional<IO::Location> folder;  // none: kept without a file
    std::vector<LibPartSectionData> sections;
    bool saved = false;  // written with ACAPI_LibraryPart_Save since it was (re)created

    // The first section of the type; null when it has none.
    const LibPartSectionData* FindSection(API_LibPartSectionType sectionType) const;
};

// The project's library (ACAPI/LibraryPart.hpp): its parts, the embedded library's folder, the
// overwrite mode and the part being written. Main thread only.
class LibraryStore {
public:
    // The embedded library is the folder "Embedded Library" under the host's root, made now.
    LibraryStore();

    // Takes the embedded library out of the library list (a project without one) or back.
    void SetHasEmbeddedLibrary(bool has) { hasEmbedded_ = has; }
    bool HasEmbeddedLibrary() const { return hasEmbedded_; }
    const IO::Location& EmbeddedLibraryFolder() const { return embeddedFolder_; }

    const std::vector<LibraryPartRecord>& Parts() const { return parts_; }
    LibraryPartRecord* Find(Int32 index);
    const LibraryPartRecord* Find(Int32 index) const;
    const LibraryPartRecord* FindByName(const GS::UniString& name) const;
    // Removes a part (the user deleting it from the library); its index is not reused.
    bool Remove(Int32 index);

    // ---- Writing (the C API's state)
    bool overwrite = false;
    Int32 openPart = 0;  // the part being written, 0: none
    std::optional<LibPartSectionData> openSection;
    Int32 nextIndex = 1;
    std::vector<LibraryPartRecord>& MutableParts() { return parts_; }

private:
    std::vector<LibraryPartRecord> parts_;
    bool hasEmbedded_ = true;
    IO::Location embeddedFolder_;
};

}  // namespace vhost
