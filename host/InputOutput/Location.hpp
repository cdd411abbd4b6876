#pragma once

#include <filesystem>

#include "GSRoot/UniString.hpp"
#include "InputOutput/Name.hpp"

namespace IO {

// A place in the file system. An empty location names nothing; appending local names to it
// builds a relative path.
class Location {
public:
    Location() = default;
    explicit Location(const GS::UniString& path) : path_(path.ToUtf8()) {}
    explicit Location(std::filesystem::path path) : path_(std::move(path)) {}

    GSErrCode AppendToLocal(const Name& name);
    GSErrCode GetLastLocalName(Name* name) const;
    GSErrCode DeleteLastLocalName();
    GSErrCode ToPath(GS::UniString* path) const;
    GS::UniString ToDisplayText() const { return GS::UniString(path_.string()); }
    bool IsEmpty() const { return path_.empty(); }

    const std::filesystem::path& ToStdPath() const { return path_; }
    bool operator==(const Location& other) const { return path_ == other.path_; }

private:
    std::filesystem::path path_;
};

}  // namespace IO
