// What hangs off an issue: its viewpoints, the comments of the issue and of its viewpoints, and
// its attachments.

#include <algorithm>
#include <string_view>

#include "IssueOrder.hpp"
#include "JsonHelpers.hpp"
#include "ServiceData.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

using namespace json;

namespace {

// Answers a 200 response with an empty plain-text body, which both delete handlers in this file
// send on success.
CloudResponse Empty() {
    return CloudResponse::Text(200, "", "text/plain");
}

}  // namespace

// Checks the types of every member first and returns before touching the viewpoint, so a type
// error leaves it unchanged. Returns the error text, or an empty string on success.
std::string ServiceData::ApplyViewpointBody(Value& viewpoint, const Value& body) {
    auto& a = store_.GetAllocator();
    if (!body.IsObject()) return "viewpointInput is not a JSON object";
    for (const char* key : {"ViewType", "ViewName", "ModelName"})
        if (const Value* v = Get(body, key); v && !v->IsNull() && !v->IsString())
            return std::string(key) + " must be text";
    for (const char* key :
         {"PerspectiveCamera", "OrthogonalCamera", "ViewpointViewState", "ManualLocation"})
        if (const Value* v = Get(body, key); v && !v->IsNull() && !v->IsObject())
            return std::string(key) + " must be an object";

    // A viewpoint body describes the whole view: what it leaves out, the view no longer has.
    for (const char* key : {"ViewType", "PerspectiveCamera", "OrthogonalCamera", "ViewName",
                            "ModelName", "ViewState", "ViewStateSummary", "Pinpoint"})
        Erase(viewpoint, key);
    // Only members that are present and not null are copied back, so a body that omits the camera
    // leaves the viewpoint with no camera after the erase above.
    for (const char* key :
         {"ViewType", "PerspectiveCamera", "OrthogonalCamera", "ViewName", "ModelName"})
        if (const Value* v = Get(body, key); v && !v->IsNull())
            Put(viewpoint, key, Value(*v, a), a);
    // The view state is stored under ViewState, not under its body name, together with a summary
    // derived from it.
    if (const Value* state = Get(body, "ViewpointViewState"); state && state->IsObject()) {
        Put(viewpoint, "ViewState", Value(*state, a), a);
        Put(viewpoint, "ViewStateSummary", SummaryOf(*state, a), a);
    }
    // ManualLocation is wrapped, so a body holding ManualLocation {…} gives the viewpoint Pinpoint
    // {"Position": {…}}.
    if (const Value* location = Get(body, "ManualLocation"); location && location->IsObject()) {
        Value pinpoint(rapidjson::kObjectType);
        pinpoint.AddMember("Position", Value(*location, a), a);
        Put(viewpoint, "Pinpoint", std::move(pinpoint), a);
    }
    // Put may append members at the end, so the viewpoint is brought back into the kViewpointOrder
    // member order.
    Reorder(viewpoint, kViewpointOrder, a);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Viewpoints

CloudResponse ServiceData::ListViewpoints(const RouteArgs& route) {
    // Answers the stored viewpoints as they are, without the PublicCopy that WriteViewpoint
    // applies to its answer.
    return CloudResponse::Json(200, Render((*route.issue)["Viewpoints"]));
}

CloudResponse ServiceData::GetViewpoint(const RouteArgs& route) {
    return CloudResponse::Json(200, Render(*route.viewpoint));
}

CloudResponse ServiceData::PostViewpoint(const RouteArgs& route) {
    return WriteViewpoint(route, nullptr);
}

CloudResponse ServiceData::PutViewpoint(const RouteArgs& route) {
    return WriteViewpoint(route, route.viewpoint);
}

// A null viewpoint means create; otherwise the given stored viewpoint is replaced. The request
// must be multipart and carry a viewpointInput part holding JSON. An optional image is taken from
// another part.
CloudResponse ServiceData::WriteViewpoint(const RouteArgs& route, Value* viewpoint) {
    Value& issue = *route.issue;
    const LoggedRequest& request = route.request;
    const std::int32_t userId = route.userId;
    if (!request.multipartOk)
        return CloudResponse::Error(400, "expected a multipart/form-data body");
    const MultipartPart* input = request.Part("viewpointInput");
    if (input == nullptr) return CloudResponse::Error(400, "no viewpointInput part");
    rapidjson::Document body;
    if (!ParseJsonBody(input->body, body))
        return CloudResponse::Error(400, "viewpointInput is not JSON");
    const MultipartPart* image = nullptr;
    // When several parts qualify, the last one wins, since the loop keeps overwriting image.
    for (const MultipartPart& part : request.parts)
        if (&part != input &&
            (part.name == "viewpoint.png" || EqualsIgnoringCase(part.contentType, "image/png")))
            image = &part;

    auto& a = store_.GetAllocator();
    // An update works on a copy, so a body that fails ApplyViewpointBody leaves the stored
    // viewpoint as it was.
    const bool creating = viewpoint == nullptr;
    Value changed(rapidjson::kObjectType);
    if (creating) {
        // The counter is read but not advanced here; it only advances once the body has been
        // accepted, so a rejected request uses up no id.
        Put(changed, "Id", Value(nextViewpointId_), a);
        Put(changed, "IssueId", Value(issue["Id"], a), a);
        Put(changed, "Source", Text("Addin", a), a);
        Put(changed, "Comments", EmptyArrayValue(), a);
    } else {
        changed.CopyFrom(*viewpoint, a);
    }
    if (auto error = ApplyViewpointBody(changed, body); !error.empty())
        return CloudResponse::Error(400, error);
    if (image != nullptr) {
        // The image is made with the viewpoint's own Id. On create that is nextViewpointId_; 0 is
        // used if Id is somehow missing.
        Put(changed, "Image", MakeImage(IntOf(Get(changed, "Id")).value_or(0), image->body), a);
        Reorder(changed, kViewpointOrder, a);
    }

    Value* stored = viewpoint;
    if (creating) {
        ++nextViewpointId_;
        // PushBack moves changed into the array and leaves it null, so the stored viewpoint is
        // reached again through the array's last element.
        issue["Viewpoints"].PushBack(changed, a);
        stored = &issue["Viewpoints"][issue["Viewpoints"].Size() - 1];
        // The first viewpoint created becomes the default only while the issue has no
        // DefaultViewpointId member at all.
        if (!Get(issue, "DefaultViewpointId"))
            Put(issue, "DefaultViewpointId", Value((*stored)["Id"].GetInt()), a);
        Reorder(issue, kIssueOrder, a);
        // Reordering moved the issue's members; find the viewpoint again.
        stored = &issue["Viewpoints"][issue["Viewpoints"].Size() - 1];
    } else {
        *viewpoint = changed;
    }
    // Touch stamps the issue with the writing user and the current time; the viewpoint itself gets
    // no modification stamp.
    Touch(issue, userId);
    rapidjson::Document out;
    // Answers 201 on create and 200 on update. The copy is built in a separate document so that
    // the store's allocator is not used for the answer.
    return CloudResponse::Json(creating ? 201 : 200,
                               Render(PublicCopy(*stored, out.GetAllocator())));
}

// ---------------------------------------------------------------------------------------------
// Comments (identifiers shared by issue and viewpoint comments)

CloudResponse ServiceData::ListIssueComments(const RouteArgs& route) {
    return CloudResponse::Json(200, Render((*route.issue)["_Comments"], true));
}

CloudResponse ServiceData::PostIssueComment(const RouteArgs& route) {
    return AddComment((*route.issue)["_Comments"], route);
}

CloudResponse ServiceData::DeleteIssueComment(const RouteArgs& route) {
    return RemoveComment((*route.issue)["_Comments"], route);
}

CloudResponse ServiceData::ListViewpointComments(const RouteArgs& route) {
    return CloudResponse::Json(200, Render((*route.viewpoint)["Comments"], true));
}

CloudResponse ServiceData::PostViewpointComment(const RouteArgs& route) {
    return AddComment((*route.viewpoint)["Comments"], route);
}

CloudResponse ServiceData::DeleteViewpointComment(const RouteArgs& route) {
    return RemoveComment((*route.viewpoint)["Comments"], route);
}

// Issue and viewpoint comments both draw ids from nextCommentId_, so an id is unique across both
// kinds. MentionedUsers and MentionedTeams are only type checked and are not stored.
CloudResponse ServiceData::AddComment(Value& comments, const RouteArgs& route) {
    const LoggedRequest& request = route.request;
    const std::int32_t userId = route.userId;
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const Value* text = Get(body, "Comment");
    if (text == nullptr || !text->IsString() || text->GetStringLength() == 0)
        return CloudResponse::Error(400, "Comment is required");
    for (const char* key : {"MentionedUsers", "MentionedTeams"})
        if (const Value* v = Get(body, key); v && !v->IsNull() && !v->IsArray())
            return CloudResponse::Error(400, std::string(key) + " must be an array");
    const std::string_view comment(text->GetString(), text->GetStringLength());
    // The post-increment gives this comment the current counter value and moves the counter on for
    // the next one.
    comments.PushBack(MakeComment(userId, comment, clock_.NowIso(), nextCommentId_++),
                      store_.GetAllocator());
    // Answers the comment just appended, which is the array's last element.
    return CloudResponse::Json(201, Render(comments[comments.Size() - 1], true));
}

CloudResponse ServiceData::RemoveComment(Value& comments, const RouteArgs& route) {
    // A non-numeric item and an unknown id both give 404. Deleting the same id twice gives 200 the
    // first time and 404 the second.
    const auto id = ParseInt32(route.item);
    if (!id || !EraseById(comments, *id)) return CloudResponse::Error(404, "no such comment");
    return Empty();
}

// ---------------------------------------------------------------------------------------------
// Attachments

CloudResponse ServiceData::ListAttachments(const RouteArgs& route) {
    return CloudResponse::Json(200, Render((*route.issue)["_Attachments"]));
}

// Only the first multipart part is stored. Its filename is used when present, and otherwise its
// part name.
CloudResponse ServiceData::PostAttachment(const RouteArgs& route) {
    Value& issue = *route.issue;
    const LoggedRequest& request = route.request;
    if (!request.multipartOk || request.parts.empty())
        return CloudResponse::Error(400, "expected a multipart/form-data body with a file");
    const MultipartPart& part = request.parts.front();
    const std::string name = part.filename.value_or(part.name);
    if (name.empty()) return CloudResponse::Error(400, "the file part has no name");
    auto& a = store_.GetAllocator();
    // Each attachment gets a new id, and the file path is built from it. For example, id 7 gives
    // "/files/attachments/7/" followed by the percent-encoded name.
    const std::int32_t id = nextAttachmentId_++;
    const std::string path = "/files/attachments/" + std::to_string(id) + "/" + PercentEncode(name);
    // A part without a content type is served as application/octet-stream. The bytes are held in a
    // shared, const string.
    files_[path] = {part.contentType.empty() ? "application/octet-stream" : part.contentType,
                    std::make_shared<const std::string>(part.body)};
    const std::int64_t now = clock_.Now();
    Value attachment(rapidjson::kObjectType);
    Put(attachment, "Id", Value(id), a);
    Put(attachment, "Name", Text(name, a), a);
    Put(attachment, "Date", Value(now), a);
    // The Url is the base placeholder followed by the files_ key. DeleteAttachment strips that
    // prefix again to find the file.
    Put(attachment, "Url", Text(std::string(kBasePlaceholder) + path, a), a);
    // The expiry lies 3600 units of clock_.Now() after Date.
    Put(attachment, "UrlExpirationDate", Value(now + 3600), a);
    issue["_Attachments"].PushBack(attachment, a);
    return CloudResponse::Json(201,
                               Render(issue["_Attachments"][issue["_Attachments"].Size() - 1]));
}

CloudResponse ServiceData::DeleteAttachment(const RouteArgs& route) {
    Value& attachments = (*route.issue)["_Attachments"];
    const auto id = ParseInt32(route.item);
    const Value* attachment = id ? FindById(attachments, *id) : nullptr;
    if (attachment == nullptr) return CloudResponse::Error(404, "no such attachment");
    // The Url is copied into a string before EraseById, because the attachment pointer no longer
    // refers to it after the erase.
    const std::string url = StringOf(Get(*attachment, "Url"));
    // std::min keeps substr in range when a Url is shorter than the prefix; the key then becomes
    // empty.
    files_.erase(url.substr(std::min(url.size(), kBasePlaceholder.size())));
    EraseById(attachments, *id);
    return Empty();
}

}  // namespace vessik::cloud
