// Must not compile: a sub-folder is made with the access-denied treatment given; with it left
// out, a host that defaults it would silently take its default.
#include "InputOutput/Folder.hpp"

GSErrCode MakeFolder(IO::Folder& folder, const IO::Name& name) {
    return folder.CreateFolder(name);
}
