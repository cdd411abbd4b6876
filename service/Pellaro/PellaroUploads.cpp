/*
 * Builds multipart/form-data bodies for the service's upload endpoints and sends them through
 * SendMultipart: viewpoints with an optional PNG image, issue attachments, IFC models and model
 * revisions, and PDF sheets. Each builder writes text pieces and file handles into a
 * multipart::Body in wire order: the delimiter, the part headers, a blank line, the content, and
 * finally Closing. FilePart must come last because it closes the body, and JsonPart must come just
 * before it because it writes the delimiter that opens the file part. SendMultipart refuses
 * oversized bodies and otherwise hands the pieces to Exchange; a filled answer is then
 * deserialized into the endpoint's model type.
 */
#include <limits>

#include "GSRoot/MemoryManager.hpp"
#include "Json/Serialization.hpp"
#include "Multipart/MultipartBody.hpp"
#include "Pellaro/AcceptedStatuses.hpp"
#include "Pellaro/PellaroClient.hpp"

namespace mirlec::services {

using namespace pellaro::models;
namespace Method = HTTP::MessageHeader::Method;
using multipart::Delimiter;
using multipart::HeaderText;

namespace {

// Multipart syntax requires CRLF, not a bare newline, to end every header line and to surround
// each delimiter.
const std::string crlf = "\r\n";

// The file part of a model or sheet body: its content type, then its names.
void FilePart(multipart::Body& body, const char* contentType, const GS::UniString& fileName,
              GSConstHandle file) {
    // The caller's file name, as HeaderText gives it, serves as both the form field name and the
    // filename.
    const std::string name = HeaderText(fileName);
    body.Text(std::string("Content-Type: ") + contentType + crlf);
    body.Text("Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name + "\"" +
              crlf);
    // The empty line ends the part headers, so the file's bytes follow directly.
    body.Text(crlf);
    body.File(file);
    // Closing ends the whole body, so no part can follow the file.
    body.Closing();
}

// A JSON part of a model or sheet body, then the delimiter of the file part.
void JsonPart(multipart::Body& body, const char* name, const GS::UniString& json) {
    body.Text("Content-Type: application/json" + crlf);
    body.Text(std::string("Content-Disposition: form-data; name=\"") + name + "\"" + crlf);
    body.Text(crlf);
    body.Text(json.ToUtf8());
    // The part ends by opening the next one, so a caller must follow JsonPart with FilePart and
    // must not write another delimiter between them.
    body.Text(crlf + Delimiter + crlf);
}

}  // namespace

// An empty result means the body was too large, or Exchange did not accept the answer; otherwise
// it holds the answer's text.
std::optional<GS::UniString> PellaroClient::SendMultipart(const GS::UniString& path,
                                                          Method::Id method,
                                                          const multipart::Body& body) {
    const auto send = [&] {
        // A body is at most what a 32-bit length could say, as before it was streamed.
        if (body.Size() > static_cast<std::uint64_t>(std::numeric_limits<Int32>::max()))
            return httpclient::HttpResult{-1, GS::UniString("the request body could not be made")};
        return client->SendPieces(Address(path), body.Pieces(), multipart::ContentType, method);
    };
    // Only statuses listed in okOrCreated let the answer through.
    return Exchange(send, okOrCreated, Refusal::Ignored);
}

// The JSON part named viewpointInput is always sent; the PNG part is added only when an image
// handle is given, and the same builder serves both POST and PUT.
std::optional<Viewpoint> PellaroClient::SendViewpoint(const GS::UniString& path, Method::Id method,
                                                      const requests::put::Viewpoint& viewpoint,
                                                      GSConstHandle image) {
    multipart::Body body;
    // Unlike the attachment body, this body starts directly with the delimiter and has no CRLF in
    // front of it.
    body.Text(Delimiter + crlf);
    body.Text("Content-Type: application/json" + crlf);
    body.Text("Content-Disposition: form-data; name=\"viewpointInput\"" + crlf);
    body.Text(crlf);
    body.Text(Mirlec::Json::Serialize(viewpoint, true).ToUtf8());
    if (image != nullptr) {
        // The CRLF, delimiter and CRLF separate the JSON from the image part and are written only
        // when an image follows.
        body.Text(crlf + Delimiter + crlf);
        body.Text(
            "Content-Disposition: form-data; name=\"viewpoint.png\"; "
            "filename=\"viewpoint.png\"" +
            crlf);
        body.Text("Content-Type: image/png" + crlf);
        body.Text(crlf);
        body.File(image);
    }
    // The body is closed whether it ends with the JSON or with the image.
    body.Closing();
    const auto answer = SendMultipart(path, method, body);
    if (!answer) return std::nullopt;
    return Mirlec::Json::Deserialize<Viewpoint>(*answer);
}

std::optional<Viewpoint> PellaroClient::CreateViewpoint(const GS::UniString& hubId, Int32 projectId,
                                                        Int32 issueId,
                                                        const requests::put::Viewpoint& viewpoint,
                                                        GSConstHandle image) {
    // A new viewpoint is POSTed to the issue's Viewpoints collection.
    return SendViewpoint(
        paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) + "/Viewpoints",
        Method::Post, viewpoint, image);
}

std::optional<Viewpoint> PellaroClient::UpdateViewpoint(const GS::UniString& hubId, Int32 projectId,
                                                        Int32 issueId, Int32 viewpointId,
                                                        const requests::put::Viewpoint& viewpoint,
                                                        GSConstHandle image) {
    // An update PUTs to the viewpoint's own address beneath the same collection.
    return SendViewpoint(paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) +
                             "/Viewpoints/" + paths::Decimal(viewpointId),
                         Method::Put, viewpoint, image);
}

// The body holds one part: the caller's name becomes the form field name (with no filename), and
// the caller's content type goes through HeaderText.
std::optional<IssueAttachment> PellaroClient::CreateIssueAttachment(
    const GS::UniString& hubId, Int32 projectId, Int32 issueId, GSConstHandle data,
    const GS::UniString& contentType, const GS::UniString& name) {
    multipart::Body body;
    // This body starts with a CRLF in front of the first delimiter.
    body.Text(crlf + Delimiter + crlf);
    body.Text("Content-Disposition: form-data; name=\"" + HeaderText(name) + "\"" + crlf);
    body.Text("Content-Type: " + HeaderText(contentType) + crlf);
    body.Text(crlf);
    body.File(data);
    body.Closing();
    const auto answer = SendMultipart(
        paths::Project(hubId, projectId) + "/Issues/" + paths::Decimal(issueId) + "/Attachments",
        Method::Post, body);
    if (!answer) return std::nullopt;
    return Mirlec::Json::Deserialize<IssueAttachment>(*answer);
}

// The disciplines part is sent only when the pointer is non-null and the array has entries, so an
// empty array is treated the same as no array.
std::optional<Model> PellaroClient::SendModel(const GS::UniString& path,
                                              const GS::UniString& fileName, GSConstHandle file,
                                              const GS::Array<Int32>* disciplineIds) {
    multipart::Body body;
    body.Text(Delimiter + crlf);
    if (disciplineIds != nullptr && !disciplineIds->IsEmpty()) {
        requests::post::Model labels;
        // The discipline ids are carried as the LabelIds of a requests::post::Model.
        labels.LabelIds.Set(*disciplineIds);
        JsonPart(body, "disciplines_definition", Mirlec::Json::Serialize(labels, true));
    }
    // The IFC file is always the last part and closes the body.
    FilePart(body, "application/ifc", fileName, file);
    const auto answer = SendMultipart(path, Method::Post, body);
    if (!answer) return std::nullopt;
    return Mirlec::Json::Deserialize<Model>(*answer);
}

std::optional<Model> PellaroClient::CreateModel(const GS::UniString& hubId, Int32 projectId,
                                                const GS::UniString& fileName, GSConstHandle file,
                                                const GS::Array<Int32>* disciplineIds) {
    return SendModel(paths::Project(hubId, projectId) + "/Models", fileName, file, disciplineIds);
}

std::optional<Model> PellaroClient::CreateModelRevision(const GS::UniString& hubId, Int32 projectId,
                                                        Int32 modelId,
                                                        const GS::UniString& fileName,
                                                        GSConstHandle file,
                                                        const GS::Array<Int32>* disciplineIds) {
    // A revision is POSTed beneath an existing model's Revisions, while CreateModel posts to the
    // project's Models.
    return SendModel(
        paths::Project(hubId, projectId) + "/Models/" + paths::Decimal(modelId) + "/Revisions",
        fileName, file, disciplineIds);
}

// Only success is reported: true when SendMultipart returned an answer; the answer's text is
// discarded.
bool PellaroClient::UploadSheet(const GS::UniString& hubId, Int32 projectId,
                                const GS::UniString& fileName, GSConstHandle file,
                                const GS::Array<requests::post::Sheet>* sheets) {
    multipart::Body body;
    body.Text(Delimiter + crlf);
    // Unlike SendModel, a non-null but empty array still sends a sheetInformation part, holding
    // the serialized empty array.
    if (sheets != nullptr)
        JsonPart(body, "sheetInformation", Mirlec::Json::SerializeArray(*sheets, true));
    FilePart(body, "application/pdf", fileName, file);
    const auto answer =
        SendMultipart(paths::Project(hubId, projectId) + "/sheets", Method::Post, body);
    return answer.has_value();
}

}  // namespace mirlec::services
