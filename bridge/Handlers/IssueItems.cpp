/*
 * Passes the issue pages' requests for comments, attachments and history through to the service
 * for the active hub and project. Each handler reads the active context first and answers an empty
 * list, nothing or false when there is none or when a required id is missing, without calling the
 * client. Creating an attachment reads a local file named by the page into a memory handle, with
 * size checks, sends it under the last part of its path, and frees the handle on both the normal
 * and the exception path.
 */
#include "Handlers/IssueItems.hpp"

#include <algorithm>
#include <string>

#include "ACAPI/Reporting.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Models/Requests/IssueBodies.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"
#include "Shared/LastPathPart.hpp"
#include "Shared/NativeText.hpp"
#include "Windows/FileApi.hpp"

namespace mirlec::services::WebIncommingInteractions {

namespace {

using mirlec::webmodels::requests::IssueAccess;

// Read on every call, so each request uses whatever hub and project are active at that moment.
std::optional<AppState::ActiveContext> ActiveContext() {
    return AppState::GetInstance()->Active();
}

pellaro::models::requests::put::Comment CommentBody(
    const mirlec::webmodels::requests::Comment& request) {
    // A comment without text is sent as the empty text, with the mention lists copied as given.
    pellaro::models::requests::put::Comment body;
    body.Comment.Set(request.Comment.HasValue() ? request.Comment.Get() : GS::UniString());
    body.MentionedUsers.Set(request.MentionedUsers.Items());
    body.MentionedTeams.Set(request.MentionedTeams.Items());
    return body;
}

// The whole file in a new handle, when the path names an existing regular file of 1 byte up to
// the limit; null otherwise, with the cause in `why`. Opened once and measured on the open file,
// so what is checked is what is read.
GSHandle ReadAttachmentFile(const std::string& path, std::string& why) {
    // A zero byte would cut the name short where the system reads it, naming a different file than
    // the one checked.
    if (path.empty() || path.find('\0') != std::string::npos) {
        why = "the name is empty or holds a zero character";
        return nullptr;
    }
    const auto native = mirlec::shared::PathFromUtf8(path);
    if (!native) {
        why = "the name is not a path of this system";
        return nullptr;
    }
    // OPEN_EXISTING never creates a file; sharing only for reading lets other readers in but
    // refuses an open for writing while this handle is open.
    const HANDLE file = CreateFileW(native->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Directories and unreadable files both end here as access denied; any other error is
        // reported with its number.
        why = error == ERROR_FILE_NOT_FOUND ? "it does not exist"
              : error == ERROR_ACCESS_DENIED
                  ? "it cannot be read (access denied, or it is not a regular file)"
                  : "it cannot be opened (system error " + std::to_string(error) + ")";
        return nullptr;
    }
    GSHandle data = nullptr;
    LARGE_INTEGER measured{};
    const bool sized = GetFileSizeEx(file, &measured) != 0;
    const Int64 size = sized ? measured.QuadPart : 0;
    if (!sized) {
        why = "its size cannot be read";
    } else if (size <= 0) {
        why = "it is empty";
    } else if (static_cast<std::uint64_t>(size) > AttachmentSizeLimit) {
        why = "it has " + std::to_string(size) + " bytes, more than the " +
              std::to_string(AttachmentSizeLimit) + " an attachment may have";
    } else {
        data = BMAllocateHandle(static_cast<GSSize>(size), 0, 0);
        if (data == nullptr) why = "no memory for its " + std::to_string(size) + " bytes";
        Int64 filled = 0;
        while (data != nullptr && filled < size) {
            DWORD read = 0;
            // Read in pieces of at most 1 << 20 = 1048576 bytes, which also keeps each count
            // inside a DWORD: a 2.5 MiB file takes reads of 1 MiB, 1 MiB and 0.5 MiB.
            const DWORD chunk = static_cast<DWORD>(std::min<Int64>(size - filled, 1 << 20));
            // A read of 0 bytes means the file ended before the measured size, which the check
            // below turns into a refusal.
            if (!ReadFile(file, *data + filled, chunk, &read, nullptr) || read == 0) break;
            filled += read;
        }
        // A file that shrank while it was read is not sent half.
        if (data != nullptr && filled != size) {
            BMKillHandle(&data);
            why = "it could not be read whole";
        }
    }
    // Closed on every path once the open succeeded, each refusal after it included.
    CloseHandle(file);
    return data;
}

}  // namespace

// Without an active project these readers answer an empty list without calling the service.
GS::Array<pellaro::models::Comment> GetIssueComments(Int32 issueId) {
    const auto active = ActiveContext();
    if (!active) return {};
    return PellaroClient::GetInstance()->GetIssueComments(active->hubId, active->projectId,
                                                          issueId);
}

GS::Array<pellaro::models::IssueAttachment> GetIssueAttachments(Int32 issueId) {
    const auto active = ActiveContext();
    if (!active) return {};
    return PellaroClient::GetInstance()->GetIssueAttachments(active->hubId, active->projectId,
                                                             issueId);
}

GS::Array<pellaro::models::ChangeSet> GetHistory(Int32 issueId) {
    const auto active = ActiveContext();
    if (!active) return {};
    return PellaroClient::GetInstance()->GetIssueHistory(active->hubId, active->projectId, issueId);
}

GS::Array<pellaro::models::Comment> GetViewpointComments(const IssueAccess& request) {
    const auto active = ActiveContext();
    // Both ids are required; a missing one gives the empty list.
    if (!active || !request.IssueId.HasValue() || !request.ViewpointId.HasValue()) return {};
    return PellaroClient::GetInstance()->GetViewpointComments(
        active->hubId, active->projectId, request.IssueId.Get(), request.ViewpointId.Get());
}

std::optional<pellaro::models::Comment> CreateIssueComment(
    const mirlec::webmodels::requests::Comment& request) {
    const auto active = ActiveContext();
    if (!active || !request.IssueId.HasValue()) return std::nullopt;
    return PellaroClient::GetInstance()->CreateIssueComment(
        active->hubId, active->projectId, request.IssueId.Get(), CommentBody(request));
}

std::optional<pellaro::models::Comment> CreateViewpointComment(
    const mirlec::webmodels::requests::Comment& request) {
    const auto active = ActiveContext();
    if (!active || !request.IssueId.HasValue() || !request.ViewpointId.HasValue())
        return std::nullopt;
    return PellaroClient::GetInstance()->CreateViewpointComment(
        active->hubId, active->projectId, request.IssueId.Get(), request.ViewpointId.Get(),
        CommentBody(request));
}

std::optional<pellaro::models::IssueAttachment> CreateAttachment(
    const mirlec::webmodels::requests::Attachment& request) {
    const auto active = ActiveContext();
    // The file name is required; the MIME type is optional and sent as the empty text when absent.
    if (!active || !request.IssueId.HasValue() || !request.Filename.HasValue()) return std::nullopt;
    const std::string path = request.Filename.Get().ToUtf8();
    std::string why;
    GSHandle data = ReadAttachmentFile(path, why);
    if (data == nullptr) {
        // The cause goes only to debug output; the page just gets nothing.
        DBPrintf("createAttachment: the file \"%s\" is not sent: %s\n", path.c_str(), why.c_str());
        return std::nullopt;
    }
    const GS::UniString contentType =
        request.Mimetype.HasValue() ? request.Mimetype.Get() : GS::UniString();
    std::optional<pellaro::models::IssueAttachment> attachment;
    try {
        attachment = PellaroClient::GetInstance()->CreateIssueAttachment(
            active->hubId, active->projectId, request.IssueId.Get(), data, contentType,
            GS::UniString(mirlec::shared::LastPathPart(path), CC_UTF8));
    } catch (...) {
        BMKillHandle(&data);
        throw;
    }
    BMKillHandle(&data);
    return attachment;
}

bool DeleteIssueComment(const IssueAccess& request) {
    const auto active = ActiveContext();
    // Each delete needs every id its target names and answers false without calling the service
    // when one is missing.
    if (!active || !request.IssueId.HasValue() || !request.CommentId.HasValue()) return false;
    return PellaroClient::GetInstance()->DeleteIssueComment(
        active->hubId, active->projectId, request.IssueId.Get(), request.CommentId.Get());
}

bool DeleteViewpointComment(const IssueAccess& request) {
    const auto active = ActiveContext();
    if (!active || !request.IssueId.HasValue() || !request.ViewpointId.HasValue() ||
        !request.CommentId.HasValue())
        return false;
    return PellaroClient::GetInstance()->DeleteViewpointComment(
        active->hubId, active->projectId, request.IssueId.Get(), request.ViewpointId.Get(),
        request.CommentId.Get());
}

bool DeleteIssueAttachment(const IssueAccess& request) {
    const auto active = ActiveContext();
    if (!active || !request.IssueId.HasValue() || !request.AttachmentId.HasValue()) return false;
    return PellaroClient::GetInstance()->DeleteIssueAttachment(
        active->hubId, active->projectId, request.IssueId.Get(), request.AttachmentId.Get());
}

}  // namespace mirlec::services::WebIncommingInteractions
