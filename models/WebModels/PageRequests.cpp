#include "WebModels/PageRequests.hpp"

#include "Models/Detail/Conversions.hpp"

namespace mirlec::webmodels::requests {

namespace put = pellaro::models::requests::put;
using namespace pellaro::models::detail;

namespace {

// What the create and edit pages share: the scalar fields, the disciplines, the confidentiality
// teams (a plain list on the page, a record in the body), the notify list and the
// custom-attribute values.
template <typename PageIssue>
put::Issue CommonBody(const PageIssue& page) {
    put::Issue body;
    CopyValue(body.AssignedToUserId, page.AssignedToUserId);
    CopyValue(body.Description, page.Description);
    CopyValue(body.DueDate, page.DueDate);
    CopyValue(body.Group, page.Group);
    CopyValue(body.PriorityId, page.PriorityId);
    CopyValue(body.ProjectPhaseId, page.ProjectPhaseId);
    CopyValue(body.ProjectZoneId, page.ProjectZoneId);
    CopyValue(body.StatusId, page.StatusId);
    CopyValue(body.Title, page.Title);
    CopyValue(body.TypeId, page.TypeId);
    CopyItems(body.Disciplines, page.Disciplines);
    if (!page.Confidentiality.IsEmpty()) {
        put::Confidentiality confidentiality;
        CopyItems(confidentiality.TeamIds, page.Confidentiality);
        body.Confidentiality.Set(confidentiality);
    }
    CopyValue(body.NotifyList, page.NotifyList);
    CopyCustomAttributes(body.CustomAttributes, page.CustomAttributes);
    return body;
}

}  // namespace

put::Issue CreateIssue::ToPutIssue() const {
    return CommonBody(*this);
}

// The edit page's custom-attribute values travel in the body like those of a new issue;
// without them an edit of a custom attribute would be lost while the page is told it succeeded.
put::Issue UpdateIssue::ToPutIssue() const {
    put::Issue body = CommonBody(*this);
    CopyValue(body.DefaultViewpointId, DefaultViewpointId);
    CopyItems(body.ViewpointToDeleteId, ViewpointToDelete);
    return body;
}

EditIssue::EditIssue(const pellaro::models::Issue& issue) {
    CopyValue(Id, issue.Id);
    CopyValue(ProjectId, issue.ProjectId);
    CopyValue(Title, issue.Title);
    CopyValue(Number, issue.Number);
    CopyValue(Description, issue.Description);
    CopyValue(Group, issue.Group);
    CopyValue(Author, issue.Author);
    CopyValue(AssignedTo, issue.AssignedTo);
    CopyValue(LastModificationAuthor, issue.LastModificationAuthor);
    CopyValue(LastModificationDate, issue.LastModificationDate);
    CopyValue(DueDate, issue.DueDate);
    CopyValue(CreationDate, issue.CreationDate);
    CopyValue(ClosingDate, issue.ClosingDate);
    CopyValue(DefaultViewpointId, issue.DefaultViewpointId);
    CopyValue(ProjectPhase, issue.ProjectPhase);
    CopyValue(ProjectZone, issue.ProjectZone);
    CopyValue(Priority, issue.Priority);
    CopyValue(Status, issue.Status);
    CopyValue(Type, issue.Type);
    CopyValue(Confidentiality, issue.Confidentiality);
    CopyValue(CreationSource, issue.CreationSource);
    CopyItems(CustomAttributes, issue.CustomAttributes);
    CopyItems(Viewpoints, issue.Viewpoints);
    CopyIds(Disciplines, issue.Disciplines);
    if (issue.NotifyList.HasValue()) NotifyList.Set(ToNotifyIds(issue.NotifyList.Get()));
}

}  // namespace mirlec::webmodels::requests
