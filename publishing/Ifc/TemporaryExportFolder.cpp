#include "Ifc/TemporaryExportFolder.hpp"

#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Folder.hpp"

IO::Location GetTemporaryExportFolder(bool secondLocation) {
    IO::Location folder;
    IO::FileSystem::GetSpecialLocation(secondLocation ? IO::FileSystem::ApplicationTemporaryFolder
                                                      : IO::FileSystem::TemporaryFolder,
                                       &folder);
    IO::Name name;
    IO::Folder(folder).GenerateUnusedName(GS::UniString(), GS::UniString(), &name);
    folder.AppendToLocal(name);
    IO::FileSystem::CreateFolder(folder, IO::AccessDeniedIsError);
    return folder;
}
