#pragma once

#include "GSRoot/UniString.hpp"
#include "InputOutput/Location.hpp"
#include "InputOutput/Name.hpp"

namespace IO {

class Folder {
public:
    explicit Folder(const Location& location) : location_(location) {}

    // The host's base for names it makes up ("Untitled").
    static const GS::UniString DefaultBase;

    // A name that no entry of the folder has yet: the base (or a random part when empty),
    // a counter where needed, and the extension.
    GSErrCode GenerateUnusedName(const GS::UniString& base, const GS::UniString& extension,
                                 Name* name) const;

private:
    Location location_;
};

}  // namespace IO
