#pragma once

#include <cstddef>
#include <filesystem>
#include <new>

#include "GSRoot/UniString.hpp"
#include "InputOutput/Name.hpp"

namespace IO {

// A place in the file system. An empty location names nothing; appending local names to it
// builds a relative path.
class Location {
public:
    Location() = default;

    // Assumed: file locations.
    explicit Location(const GS::UniString& path) : path_(path.ToUtf8()) {}
    explicit Location(std::filesystem::path path) : path_(std::move(path)) {}

    GSErrCode AppendToLocal(const Name& name);

    // Assumed: file locations.
    GSErrCode GetLastLocalName(Name* name) const;
    GSErrCode DeleteLastLocalName();
    GSErrCode ToPath(GS::UniString* path) const;

    GS::UniString ToDisplayText() const { return GS::UniString(path_.string(), CC_UTF8); }

    // Assumed: file locations.
    bool IsEmpty() const { return path_.empty(); }

    // Assumed: file locations.
    const std::filesystem::path& ToStdPath() const { return path_; }
    bool operator==(const Location& other) const { return path_ == other.path_; }

    // A location made with new can be told to fail (vhost::InjectFailure("IO::Location::new")):
    // the nothrow form then answers null, the plain form throws std::bad_alloc.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;
    static void operator delete(void* pointer, const std::nothrow_t&) noexcept;

private:
    std::filesystem::path path_;
};

}  // namespace IO
