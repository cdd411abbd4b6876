/*
 * Two lists of member names, each passed to Reorder in JsonHelpers through the template overload,
 * which takes the count from the array's size. Reorder moves the members named here to the front
 * in this sequence. Members of the object that no entry names keep their relative order after
 * them, and entries that match no member are skipped. For example, an object written as Title, Id,
 * Foo comes out as Id, Title, Foo. Adding or removing a name here changes only where that member
 * appears, never whether it is kept.
 */
#pragma once

// Issue and viewpoint members in the order the service writes them. Internal to the stand-in
// cloud: the fixture loader and the issue operations reorder what they build with these.

namespace vessik::cloud {

// Issue members.
inline constexpr const char* kIssueOrder[] = {"Id",
                                              "ProjectId",
                                              "Title",
                                              "Number",
                                              "Description",
                                              "Group",
                                              "Author",
                                              "AssignedTo",
                                              "LastModificationAuthor",
                                              "LastModificationDate",
                                              "DueDate",
                                              "CreationDate",
                                              "ClosingDate",
                                              "DefaultViewpointId",
                                              "Disciplines",
                                              "ProjectPhase",
                                              "ProjectZone",
                                              "Priority",
                                              "Status",
                                              "Type",
                                              "Confidentiality",
                                              "NotifyList",
                                              "CustomAttributes",
                                              "CreationSource",
                                              "Viewpoints"};
// Viewpoint members, applied to each viewpoint object on its own. "Viewpoints" is last in the
// issue order, so an issue's viewpoint list ends up after all its scalar members.
inline constexpr const char* kViewpointOrder[] = {"Id",
                                                  "IssueId",
                                                  "ViewType",
                                                  "Image",
                                                  "PerspectiveCamera",
                                                  "OrthogonalCamera",
                                                  "Pinpoint",
                                                  "Source",
                                                  "ViewName",
                                                  "ModelName",
                                                  "Comments",
                                                  "ViewUniqueId",
                                                  "WasCreatedFromSheetInstance",
                                                  "ViewStateSummary",
                                                  "ViewState"};

}  // namespace vessik::cloud
