/*
 * Makes a fresh folder for export files. It picks the host's temporary folder or its application
 * temporary folder, asks that folder for a name not yet used there, creates the folder under that
 * name and returns its location.
 */
#include "Ifc/TemporaryExportFolder.hpp"

#include "InputOutput/FileSystem.hpp"
#include "InputOutput/Folder.hpp"

IO::Location GetTemporaryExportFolder(bool secondLocation) {
    IO::Location folder;
    IO::FileSystem::GetSpecialLocation(secondLocation ? IO::FileSystem::ApplicationTemporaryFolder
                                                      : IO::FileSystem::TemporaryFolder,
                                       &folder);
    IO::Folder parent(folder);
    IO::Name name;
    parent.GenerateUnusedName(IO::Folder::DefaultBase, GS::UniString(), &name);
    parent.CreateFolder(name, IO::AccessDeniedIsError);
    folder.AppendToLocal(name);
    return folder;
}
