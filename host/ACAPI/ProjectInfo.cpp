/*
 * Fills API_ProjectInfo from the current model's project settings, handing the caller new heap
 * objects to delete.
 */
#include "ACAPI/ProjectInfo.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

GSErrCode ACAPI_ProjectOperation_Project(API_ProjectInfo* projectInfo) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_ProjectOperation_Project")) return err;
    if (projectInfo == nullptr) return APIERR_BADPARS;
    const vhost::ProjectSettings& settings = vhost::Host::Current()->GetModel().GetSettings();
    const auto& file = settings.GetFile();
    const auto& server = settings.GetServerLocation();
    // untitled is true only when neither a file nor a server location is known. teamwork follows
    // the server location alone.
    projectInfo->untitled = !file.has_value() && !server.has_value();
    projectInfo->teamwork = server.has_value();
    projectInfo->location = file ? new IO::Location(*file) : nullptr;
    projectInfo->location_team = server ? new IO::Location(*server) : nullptr;
    projectInfo->projectName = nullptr;
    // The name is taken from the server location when there is one, else from the file. When no
    // location exists or its last name cannot be read, projectName stays null.
    const auto& named = server ? server : file;
    if (named) {
        IO::Name name;
        if (named->GetLastLocalName(&name) == NoError) {
            projectInfo->projectName = new GS::UniString(name.ToString());
        }
    }
    return NoError;
}
