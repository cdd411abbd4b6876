/*
 * Implements path editing for Location and the extension helper for Name on top of
 * std::filesystem::path, with class-level allocation hooks that check the host's failure injection
 * before each heap allocation of a Location. Local names are appended one component at a time and
 * are checked first. The last component can be read or dropped. Every failure returns GS::Error
 * and leaves the object unchanged.
 */
#include "InputOutput/Location.hpp"

#include "GSRoot/Definitions.hpp"
#include "Host/detail/HostLog.hpp"

namespace IO {

GS::UniString Name::GetExtension() const {
    const std::string ext = std::filesystem::path(name_.ToUtf8()).extension().string();
    // extension() keeps the leading dot, which is dropped here: "a.tar.gz" gives "gz", and
    // "README" gives empty text.
    return GS::UniString(ext.empty() ? ext : ext.substr(1), CC_UTF8);
}

void* Location::operator new(std::size_t size) {
    if (vhost::TakeInjectedFailure("IO::Location::new") != NoError) throw std::bad_alloc();
    return ::operator new(size);
}

void* Location::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (vhost::TakeInjectedFailure("IO::Location::new") != NoError) return nullptr;
    return ::operator new(size, std::nothrow);
}

void Location::operator delete(void* pointer) noexcept {
    ::operator delete(pointer);
}

void Location::operator delete(void* pointer, const std::nothrow_t&) noexcept {
    ::operator delete(pointer);
}

GSErrCode Location::AppendToLocal(const Name& name) {
    const std::string& text = name.ToString().ToUtf8();
    // A local name never carries a separator or climbs out of its folder.
    if (text.empty() || text.find('/') != std::string::npos || text == "." || text == "..") {
        return GS::Error;
    }
    // The /= operator inserts the separator, so "docs" then "a.png" gives "docs/a.png".
    path_ /= text;
    return NoError;
}

GSErrCode Location::GetLastLocalName(Name* name) const {
    if (name == nullptr || path_.empty()) return GS::Error;
    *name = Name(GS::UniString(path_.filename().string(), CC_UTF8));
    return NoError;
}

GSErrCode Location::DeleteLastLocalName() {
    if (path_.empty()) return GS::Error;
    // The parent of a one-component relative path such as "a" is empty, so the location then names
    // nothing.
    path_ = path_.parent_path();
    return NoError;
}

GSErrCode Location::ToPath(GS::UniString* path) const {
    if (path == nullptr) return GS::Error;
    *path = GS::UniString(path_.string(), CC_UTF8);
    return NoError;
}

}  // namespace IO
