/*
 * Fills the update body from a fetched issue. Plain values are copied as they are, and the detail
 * conversions reduce the assignee, phase, zone, priority, status, type, disciplines,
 * confidentiality teams and notify list to identifiers.
 */
#include "Models/Requests/IssueBodies.hpp"

#include "Models/Detail/Conversions.hpp"

namespace pellaro::models::requests::put {

using namespace pellaro::models::detail;

Issue::Issue(const pellaro::models::Issue& issue) {
    CopyValue(Title, issue.Title);
    CopyValue(Description, issue.Description);
    CopyValue(Group, issue.Group);
    CopyIdOf(AssignedToUserId, issue.AssignedTo);
    CopyValue(DueDate, issue.DueDate);
    CopyValue(DefaultViewpointId, issue.DefaultViewpointId);
    CopyIdOf(ProjectPhaseId, issue.ProjectPhase);
    CopyIdOf(ProjectZoneId, issue.ProjectZone);
    CopyIdOf(PriorityId, issue.Priority);
    CopyIdOf(StatusId, issue.Status);
    CopyIdOf(TypeId, issue.Type);
    CopyIds(Disciplines, issue.Disciplines);

    // An issue confidential to no (known) team sends no confidentiality at all.
    if (issue.Confidentiality.HasValue()) {
        put::Confidentiality confidentiality;
        CopyTeamIds(confidentiality.TeamIds, issue.Confidentiality.Get().Teams);
        if (!confidentiality.TeamIds.IsEmpty()) Confidentiality.Set(confidentiality);
    }
    // Set whenever the fetched issue has a notify list, with no emptiness check, unlike the
    // confidentiality above.
    if (issue.NotifyList.HasValue()) NotifyList.Set(ToNotifyIds(issue.NotifyList.Get()));
}

}  // namespace pellaro::models::requests::put
