#pragma once

#include "GSRoot/UniString.hpp"
#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Location.hpp"
#include "InputOutput/Name.hpp"

namespace IO {

class Folder {
public:
    explicit Folder(const Location& location) : location_(location) {}

    // The host's base for names it makes up ("Untitled" here; the host's own text may differ).
    static const GS::UniString DefaultBase;

    // A name that no entry of the folder has yet: the base (or a random part when empty),
    // a counter where needed, and the extension.
    GSErrCode GenerateUnusedName(const GS::UniString& base, const GS::UniString& extension,
                                 Name* name) const;

    // Assumed: the parameter list, not the name: the export folders made inside a special folder.
    // Makes the sub-folder `name` of this folder: IO::TargetExists when an entry of that name is
    // there already. Failure injection under "IO::Folder::CreateFolder".
    GSErrCode CreateFolder(const Name& name, AccessDeniedTreatment treatment);

private:
    Location location_;
};

}  // namespace IO
