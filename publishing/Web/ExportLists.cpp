// What the export windows' pages list: translators, views, layouts, models, the proposed model
// name and the exported files.

#include <memory>
#include <optional>

#include "Ifc/IfcTranslatorList.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Session/AppState.hpp"
#include "Shared/ProjectLocation.hpp"
#include "Web/ModelNameProposal.hpp"
#include "Web/Publication.hpp"
#include "Web/WebInteractions.hpp"

namespace mirlec::services::RawExporterns::Web::WebInteractions {

namespace {

// The active project's models; none, without a request, when no project is active.
GS::Array<pellaro::models::Model> ActiveProjectModels() {
    // No request is made to the service when no project is active.
    const std::optional<AppState::ActiveContext> active = AppState::GetInstance()->Active();
    if (!active.has_value()) return {};
    return PellaroClient::GetInstance()->GetModels(active->hubId, active->projectId);
}

}  // namespace

GS::Array<NameId> GetTranslators() {
    GS::Array<NameId> answer;
    const publishing::IfcTranslatorList translators;
    for (const API_IFCTranslatorIdentifier& translator : translators.Entries()) {
        NameId entry;
        // Each translator's name serves as both its id and its label. The list, and with it the
        // handle of each entry, is released when this function returns.
        entry.Id.Set(translator.name);
        entry.Name.Set(translator.name);
        answer.Push(entry);
    }
    return answer;
}

GS::Array<NameIdDate> GetRevisions() {
    GS::Array<NameIdDate> answer;
    for (const pellaro::models::Model& model : ActiveProjectModels()) {
        NameIdDate entry;
        if (model.Id.HasValue()) entry.Id.Set(model.Id.Get());
        if (model.Name.HasValue()) entry.Name.Set(model.Name.Get());
        if (model.LastModificationDate.HasValue())
            entry.LastUpdated.Set(model.LastModificationDate.Get());
        // A folder id is sent only when the model has a folder and that folder has an id.
        if (model.Folder.HasValue() && model.Folder.Get().Id.HasValue())
            entry.FolderId.Set(model.Folder.Get().Id.Get());
        answer.Push(entry);
    }
    return answer;
}

GS::UniString ProjectModelNameProposal() {
    // An unreadable project location gives an empty string to the name proposal.
    return publishing::ProposeModelName(
        mirlec::shared::ProjectLocationText().value_or(GS::UniString()));
}

mirlec::webmodels::response::Export GetModelName() {
    mirlec::webmodels::response::Export answer;
    answer.ModelName.Set(ProjectModelNameProposal());
    for (const pellaro::models::Model& model : ActiveProjectModels()) {
        // The first model whose name equals the proposal, ignoring case, supplies the revision id.
        // Without a match the id stays unset.
        if (model.Name.HasValue() && model.Id.HasValue() &&
            model.Name.Get().IsEqual(answer.ModelName.Get(), GS::CaseInsensitive)) {
            answer.RevisionId.Set(model.Id.Get());
            break;
        }
    }
    return answer;
}

GS::Array<ResultItem> GetExportStatus() {
    GS::Array<ResultItem> answer;
    const std::shared_ptr<Publication> publication = Publication::Current();
    // Without a current publication the page gets an empty list.
    if (publication == nullptr) return answer;
    for (const WorkItem& item : publication->Exporter().GetWorkItems()) {
        ResultItem entry;
        if (item.name.has_value()) entry.Name.Set(*item.name);
        if (item.extension.has_value()) entry.Extension.Set(*item.extension);
        // The work item's status text is shown as the entry's progress.
        if (item.status.has_value()) entry.Progress.Set(*item.status);
        answer.Push(entry);
    }
    return answer;
}

}  // namespace mirlec::services::RawExporterns::Web::WebInteractions
