/*
 * Keeps library part records in a list searched linearly by index or name, plus a folder for
 * embedded library files under the file system root. Removing the open part also closes it and
 * clears the open section.
 */
#include "Host/detail/LibraryStore.hpp"

#include <algorithm>
#include <filesystem>

#include "InputOutput/FileSystem.hpp"

namespace vhost {

const LibPartSectionData* LibraryPartRecord::FindSection(API_LibPartSectionType sectionType) const {
    for (const LibPartSectionData& section : sections) {
        if (section.type == sectionType) return &section;
    }
    return nullptr;
}

LibraryStore::LibraryStore() : embeddedFolder_(IO::FileSystem::GetRoot() / "Embedded Library") {
    std::error_code ec;
    // The error_code overload does not throw, so the store is still built if creating the folder
    // fails.
    std::filesystem::create_directories(embeddedFolder_.ToStdPath(), ec);
}

LibraryPartRecord* LibraryStore::Find(Int32 index) {
    for (LibraryPartRecord& part : parts_) {
        if (part.index == index) return &part;
    }
    return nullptr;
}

const LibraryPartRecord* LibraryStore::Find(Int32 index) const {
    // Shares the linear search of the non-const overload; the const result keeps the record
    // read-only.
    return const_cast<LibraryStore*>(this)->Find(index);
}

const LibraryPartRecord* LibraryStore::FindByName(const GS::UniString& name) const {
    for (const LibraryPartRecord& part : parts_) {
        if (part.name == name) return &part;
    }
    return nullptr;
}

bool LibraryStore::Remove(Int32 index) {
    const auto before = parts_.size();
    // Removes every record with the index, duplicates included; the return reports whether any
    // went.
    std::erase_if(parts_, [&](const LibraryPartRecord& part) { return part.index == index; });
    if (openPart == index) {
        openPart = 0;
        openSection.reset();
    }
    return parts_.size() != before;
}

}  // namespace vhost
