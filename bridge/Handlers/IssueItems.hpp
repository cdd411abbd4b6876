#pragma once

// Page handlers: an issue's comments, its viewpoints' comments, its attachments and its change
// history. Each forwards one request to the service with the active hub and project (the page's
// own HubId and ProjectId are not used) and hands the answer back. Without an active project, or
// without the ids a request needs, nothing is sent and the answer is empty, absent or false.

#include <cstdint>
#include <optional>

#include "GSRoot/Array.hpp"
#include "GSRoot/Definitions.hpp"
#include "Models/IssueRecords.hpp"
#include "WebModels/PageRequests.hpp"

namespace mirlec::services::WebIncommingInteractions {

// The largest file "createAttachment" sends.
inline constexpr std::uint64_t AttachmentSizeLimit = 100ull * 1024 * 1024;

// "getIssueComments", "getIssueAttachments", "getHistory": the issue's items; empty when the
// service has none.
GS::Array<pellaro::models::Comment> GetIssueComments(Int32 issueId);
GS::Array<pellaro::models::IssueAttachment> GetIssueAttachments(Int32 issueId);
GS::Array<pellaro::models::ChangeSet> GetHistory(Int32 issueId);

// "getViewpointComments": the comments of the viewpoint IssueId / ViewpointId.
GS::Array<pellaro::models::Comment> GetViewpointComments(
    const mirlec::webmodels::requests::IssueAccess& request);

// "createIssueComment", "createViewpointComment": posts the comment (an absent text is sent as
// the empty text, absent mentions as empty arrays); the comment the service made.
std::optional<pellaro::models::Comment> CreateIssueComment(
    const mirlec::webmodels::requests::Comment& request);
std::optional<pellaro::models::Comment> CreateViewpointComment(
    const mirlec::webmodels::requests::Comment& request);

// "createAttachment": uploads the file Filename names under its own name and the request's
// Mimetype. Only an existing regular file of 1 byte up to AttachmentSizeLimit is read; no folder
// is made. Nothing is sent and nothing answered for any other path; the debug output names the
// file and why it was not sent.
std::optional<pellaro::models::IssueAttachment> CreateAttachment(
    const mirlec::webmodels::requests::Attachment& request);

// "deleteIssueComment", "deleteViewpointComment", "deleteIssueAttachment": whether the service
// accepted the deletion.
bool DeleteIssueComment(const mirlec::webmodels::requests::IssueAccess& request);
bool DeleteViewpointComment(const mirlec::webmodels::requests::IssueAccess& request);
bool DeleteIssueAttachment(const mirlec::webmodels::requests::IssueAccess& request);

}  // namespace mirlec::services::WebIncommingInteractions
