// Models and sheets: the project's models, their folders and revisions, and sheet uploads.

#include "JsonHelpers.hpp"
#include "ServiceData.hpp"

namespace vessik::cloud {

using namespace json;

// ---------------------------------------------------------------------------------------------
// Models and folders

CloudResponse ServiceData::ListModels(const RouteArgs& route) {
    // Keeps the models whose hidden _ProjectId equals the route's project id, in store order, each
    // copied with PublicCopy into the output document; a project with no models gives an empty
    // array with status 200.
    rapidjson::Document out(rapidjson::kArrayType);
    for (const auto& model : store_["models"].GetArray())
        if (IntOf(Get(model, "_ProjectId")) == route.projectId)
            out.PushBack(PublicCopy(model, out.GetAllocator()), out.GetAllocator());
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::ListFolders(const RouteArgs& route) {
    rapidjson::Document out(rapidjson::kArrayType);
    for (const auto& folder : store_["folders"].GetArray())
        if (IntOf(Get(folder, "_ProjectId")) == route.projectId)
            out.PushBack(PublicCopy(folder, out.GetAllocator()), out.GetAllocator());
    return CloudResponse::Json(200, Render(out));
}

CloudResponse ServiceData::PostModel(const RouteArgs& route) {
    return WriteModel(route, nullptr);
}

CloudResponse ServiceData::PostRevision(const RouteArgs& route) {
    return WriteModel(route, route.model);
}

// Shared by PostModel, which passes null to create a model, and PostRevision, which passes the
// model bound from {model}. Every check that can return 400 runs before the store changes, so a
// rejected upload leaves no partial model, consumed id or revision.
CloudResponse ServiceData::WriteModel(const RouteArgs& route, Value* model) {
    const Value& project = *route.project;
    const LoggedRequest& request = route.request;
    if (!request.multipartOk)
        return CloudResponse::Error(400, "expected a multipart/form-data body");
    const MultipartPart* definition = request.Part("disciplines_definition");
    const MultipartPart* file = nullptr;
    // The file is the first part in request order other than disciplines_definition; any later
    // parts are ignored.
    for (const MultipartPart& part : request.parts)
        if (&part != definition) file = file == nullptr ? &part : file;
    if (file == nullptr) return CloudResponse::Error(400, "no model file part");
    // The filename, or else the part's field name, becomes the Name of a new model and the
    // FileName of each revision.
    const std::string fileName = file->filename.value_or(file->name);
    if (fileName.empty()) return CloudResponse::Error(400, "the model file part has no name");

    auto& a = store_.GetAllocator();
    Value disciplines(rapidjson::kArrayType);
    if (definition != nullptr) {
        rapidjson::Document body;
        if (!ParseJsonBody(definition->body, body) || !body.IsObject())
            return CloudResponse::Error(400, "disciplines_definition is not a JSON object");
        // A missing or null LabelIds means no disciplines. Each entry must be an integer Id found
        // in the project's Disciplines, and the first bad entry fails the whole request: [2, "x"]
        // fails on "x" even when 2 exists.
        if (const Value* ids = Get(body, "LabelIds"); ids && !ids->IsNull()) {
            if (!ids->IsArray()) return CloudResponse::Error(400, "LabelIds must be an array");
            for (const auto& id : ids->GetArray()) {
                const Value* d =
                    id.IsInt() ? FindById(project["Disciplines"], id.GetInt()) : nullptr;
                if (d == nullptr)
                    return CloudResponse::Error(400, "unknown LabelIds entry " + ToText(id));
                disciplines.PushBack(Value(*d, a), a);
            }
        }
    }

    // A project without an integer Id counts as 0 both for the new model's _ProjectId and for the
    // folder search.
    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    const bool creating = model == nullptr;
    if (creating) {
        Value created(rapidjson::kObjectType);
        Put(created, "LastModificationDate", Text(clock_.NowIso(), a), a);
        Put(created, "CurrentRevisionNumber", Value(1), a);
        Put(created, "Disciplines", std::move(disciplines), a);
        Put(created, "Id", Value(nextModelId_++), a);
        Put(created, "Name", Text(fileName, a), a);
        // Only the project's first folder in store order is attached; a project with no folders
        // gives a model without Folder.
        for (const auto& folder : store_["folders"].GetArray())
            if (IntOf(Get(folder, "_ProjectId")) == projectId && !Get(created, "Folder"))
                Put(created, "Folder", PublicCopy(folder, a), a);
        Put(created, "_ProjectId", Value(projectId), a);
        store_["models"].PushBack(created, a);
        // PushBack moves created into the array, so the stored element is found again by its
        // index.
        model = &store_["models"][store_["models"].Size() - 1];
    } else {
        Put(*model, "LastModificationDate", Text(clock_.NowIso(), a), a);
        // A missing or non-integer count counts as 0, so the next revision number becomes 1.
        Put(*model, "CurrentRevisionNumber",
            Value(IntOf(Get(*model, "CurrentRevisionNumber")).value_or(0) + 1), a);
        // Without a definition part the existing Disciplines stay; with one they are replaced,
        // even by an empty list.
        if (definition != nullptr) Put(*model, "Disciplines", std::move(disciplines), a);
    }
    Value revision(rapidjson::kObjectType);
    revision.AddMember("FileName", Text(fileName, a), a);
    revision.AddMember("Size", static_cast<std::uint64_t>(file->body.size()), a);
    // The revision list is added the first time it is needed; each entry keeps only the file name
    // and byte count, not the body.
    if (!Get(*model, "_Revisions")) Put(*model, "_Revisions", EmptyArrayValue(), a);
    (*model)["_Revisions"].PushBack(revision, a);
    rapidjson::Document out;
    return CloudResponse::Json(201, Render(PublicCopy(*model, out.GetAllocator())));
}

CloudResponse ServiceData::MoveModel(const RouteArgs& route) {
    const Value& project = *route.project;
    Value& model = *route.model;
    const LoggedRequest& request = route.request;
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const auto folderId = IntOf(Get(body, "FolderId"));
    if (!folderId) return CloudResponse::Error(400, "FolderId must be an integer");
    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    const Value* folder = nullptr;
    // The folder must belong to the route's project, so another project's folder gives 404. With
    // duplicate Ids the last match in store order wins.
    for (const auto& f : store_["folders"].GetArray())
        if (IntOf(Get(f, "Id")) == folderId && IntOf(Get(f, "_ProjectId")) == projectId)
            folder = &f;
    if (folder == nullptr) return CloudResponse::Error(404, "no such folder");
    auto& a = store_.GetAllocator();
    // Only the embedded Folder copy changes; the revision number and modification date stay as
    // they were.
    Put(model, "Folder", PublicCopy(*folder, a), a);
    rapidjson::Document out;
    return CloudResponse::Json(200, Render(PublicCopy(model, out.GetAllocator())));
}

// ---------------------------------------------------------------------------------------------
// Sheets

CloudResponse ServiceData::PostSheets(const RouteArgs& route) {
    const Value& project = *route.project;
    const LoggedRequest& request = route.request;
    if (!request.multipartOk)
        return CloudResponse::Error(400, "expected a multipart/form-data body");
    const MultipartPart* information = request.Part("sheetInformation");
    const MultipartPart* file = nullptr;
    for (const MultipartPart& part : request.parts)
        if (&part != information) file = file == nullptr ? &part : file;
    if (file == nullptr) return CloudResponse::Error(400, "no sheet file part");
    auto& a = store_.GetAllocator();
    Value sheets(rapidjson::kArrayType);
    if (information != nullptr) {
        rapidjson::Document body;
        if (!ParseJsonBody(information->body, body) || !body.IsArray())
            return CloudResponse::Error(400, "sheetInformation is not a JSON array");
        // The array is copied as is, without checking its entries; with no sheetInformation part,
        // Sheets stays an empty array.
        sheets.CopyFrom(body, a);
    }
    Value upload(rapidjson::kObjectType);
    // Sheet ids come from their own counter, taken only after validation has passed; an empty file
    // name is accepted here, unlike in WriteModel.
    const std::int32_t id = nextSheetId_++;
    upload.AddMember("Id", id, a);
    upload.AddMember("Name", Text(file->filename.value_or(file->name), a), a);
    upload.AddMember("Size", static_cast<std::uint64_t>(file->body.size()), a);
    upload.AddMember("Sheets", sheets, a);
    // Copies the project's Id as it stands, or null when it has none, where WriteModel stores 0.
    upload.AddMember("_ProjectId", Value(*GetOr(project, "Id", Null()), a), a);
    store_["sheets"].PushBack(upload, a);
    rapidjson::Document out;
    // Built from the element just pushed, since PushBack moved upload into the store.
    return CloudResponse::Json(
        201, Render(PublicCopy(store_["sheets"][store_["sheets"].Size() - 1], out.GetAllocator())));
}

}  // namespace vessik::cloud
