#pragma once

// Every record class of the add-on's data records, by the name the record tables give it. The
// table test (tests/models) and the fuzz target (fuzz/records) walk this list; records.manifest
// beside it gives each record's keys and kinds. EditIssue is not in it: it is made from an issue
// only, and both walk it through its constructor instead.

#include "Models/HubProjectUser.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/Requests/IssueBodies.hpp"
#include "Models/Requests/PatchBodies.hpp"
#include "Models/Requests/ViewpointBodies.hpp"
#include "Models/ViewpointRecords.hpp"
#include "WebModels/DynamicDictionary.hpp"
#include "WebModels/ExportRecords.hpp"
#include "WebModels/PageAnswers.hpp"
#include "WebModels/PageRequests.hpp"

// X(name, type)
#define VK_MODEL_RECORDS(X)                                                                       \
    X("pellaro::models::Hub", pellaro::models::Hub)                                               \
    X("pellaro::models::ShortProject", pellaro::models::ShortProject)                             \
    X("pellaro::models::Project", pellaro::models::Project)                                       \
    X("pellaro::models::ProjectSettings", pellaro::models::ProjectSettings)                       \
    X("pellaro::models::ProjectSettingsCustomAttributeDefault",                                   \
      pellaro::models::ProjectSettingsCustomAttributeDefault)                                     \
    X("pellaro::models::ProjectCustomAttribute", pellaro::models::ProjectCustomAttribute)         \
    X("pellaro::models::ProjectSystemAttributeName", pellaro::models::ProjectSystemAttributeName) \
    X("pellaro::models::ProjectSystemAttributeNameTranslation",                                   \
      pellaro::models::ProjectSystemAttributeNameTranslation)                                     \
    X("pellaro::models::ShortUser", pellaro::models::ShortUser)                                   \
    X("pellaro::models::HubUser", pellaro::models::HubUser)                                       \
    X("pellaro::models::Team", pellaro::models::Team)                                             \
    X("pellaro::models::IdName", pellaro::models::IdName)                                         \
    X("pellaro::models::ColorItem", pellaro::models::ColorItem)                                   \
    X("pellaro::models::ColorWithOrder", pellaro::models::ColorWithOrder)                         \
    X("pellaro::models::Status", pellaro::models::Status)                                         \
    X("pellaro::models::Image", pellaro::models::Image)                                           \
    X("pellaro::models::XPagination", pellaro::models::XPagination)                               \
    X("pellaro::models::Model", pellaro::models::Model)                                           \
    X("pellaro::models::ModelFolder", pellaro::models::ModelFolder)                               \
    X("pellaro::models::Issue", pellaro::models::Issue)                                           \
    X("pellaro::models::Confidentiality", pellaro::models::Confidentiality)                       \
    X("pellaro::models::NotifyList", pellaro::models::NotifyList)                                 \
    X("pellaro::models::CustomAttribute", pellaro::models::CustomAttribute)                       \
    X("pellaro::models::IssueAttachment", pellaro::models::IssueAttachment)                       \
    X("pellaro::models::History", pellaro::models::History)                                       \
    X("pellaro::models::ChangeSet", pellaro::models::ChangeSet)                                   \
    X("pellaro::models::Change", pellaro::models::Change)                                         \
    X("pellaro::models::Viewpoint", pellaro::models::Viewpoint)                                   \
    X("pellaro::models::Viewstate", pellaro::models::Viewstate)                                   \
    X("pellaro::models::ViewStateSummary", pellaro::models::ViewStateSummary)                     \
    X("pellaro::models::PerspectiveCamera", pellaro::models::PerspectiveCamera)                   \
    X("pellaro::models::OrthogonalCamera", pellaro::models::OrthogonalCamera)                     \
    X("pellaro::models::ClippingPlane", pellaro::models::ClippingPlane)                           \
    X("pellaro::models::SectionBox", pellaro::models::SectionBox)                                 \
    X("pellaro::models::Xyz", pellaro::models::Xyz)                                               \
    X("pellaro::models::PinPoint", pellaro::models::PinPoint)                                     \
    X("pellaro::models::Element", pellaro::models::Element)                                       \
    X("pellaro::models::BcfComponent", pellaro::models::BcfComponent)                             \
    X("pellaro::models::Comment", pellaro::models::Comment)                                       \
    X("pellaro::models::requests::put::Issue", pellaro::models::requests::put::Issue)             \
    X("pellaro::models::requests::put::Confidentiality",                                          \
      pellaro::models::requests::put::Confidentiality)                                            \
    X("pellaro::models::requests::put::NotifyList", pellaro::models::requests::put::NotifyList)   \
    X("pellaro::models::requests::put::CustomAttribute",                                          \
      pellaro::models::requests::put::CustomAttribute)                                            \
    X("pellaro::models::requests::put::Comment", pellaro::models::requests::put::Comment)         \
    X("pellaro::models::PatchRequest<long>", pellaro::models::PatchRequest<Int32>)                \
    X("pellaro::models::PatchRequest<GS::UniString>",                                             \
      pellaro::models::PatchRequest<GS::UniString>)                                               \
    X("pellaro::models::PatchRequest<pellaro::models::requests::patch::CustomAttribute>",         \
      pellaro::models::PatchRequest<pellaro::models::requests::patch::CustomAttribute>)           \
    X("pellaro::models::requests::patch::CustomAttribute",                                        \
      pellaro::models::requests::patch::CustomAttribute)                                          \
    X("pellaro::models::requests::patch::PatchIssuesOperations",                                  \
      pellaro::models::requests::patch::PatchIssuesOperations)                                    \
    X("pellaro::models::requests::patch::PatchIssues",                                            \
      pellaro::models::requests::patch::PatchIssues)                                              \
    X("pellaro::models::requests::put::Viewpoint", pellaro::models::requests::put::Viewpoint)     \
    X("pellaro::models::requests::post::Model", pellaro::models::requests::post::Model)           \
    X("pellaro::models::requests::post::Sheet", pellaro::models::requests::post::Sheet)           \
    X("pellaro::models::requests::post::SectionDefinition",                                       \
      pellaro::models::requests::post::SectionDefinition)                                         \
    X("mirlec::webmodels::requests::Attachment", mirlec::webmodels::requests::Attachment)         \
    X("mirlec::webmodels::requests::Comment", mirlec::webmodels::requests::Comment)               \
    X("mirlec::webmodels::requests::IssueAccess", mirlec::webmodels::requests::IssueAccess)       \
    X("mirlec::webmodels::requests::MoveFileRequest",                                             \
      mirlec::webmodels::requests::MoveFileRequest)                                               \
    X("mirlec::webmodels::requests::FetchRequest", mirlec::webmodels::requests::FetchRequest)     \
    X("mirlec::webmodels::requests::ViewpointActions",                                            \
      mirlec::webmodels::requests::ViewpointActions)                                              \
    X("mirlec::webRequestModels::GetProject", mirlec::webRequestModels::GetProject)               \
    X("mirlec::webRequestModels::QuickUpdateIssue", mirlec::webRequestModels::QuickUpdateIssue)   \
    X("mirlec::webRequestModels::GetIssues", mirlec::webRequestModels::GetIssues)                 \
    X("mirlec::webmodels::requests::CreateIssue", mirlec::webmodels::requests::CreateIssue)       \
    X("mirlec::webmodels::requests::UpdateIssue", mirlec::webmodels::requests::UpdateIssue)       \
    X("mirlec::webmodels::response::ArchicadInfo", mirlec::webmodels::response::ArchicadInfo)     \
    X("mirlec::webmodels::response::AuthenticationTokenInfo",                                     \
      mirlec::webmodels::response::AuthenticationTokenInfo)                                       \
    X("mirlec::webmodels::response::FetchRequest", mirlec::webmodels::response::FetchRequest)     \
    X("mirlec::webmodels::response::IdName", mirlec::webmodels::response::IdName)                 \
    X("mirlec::webmodels::response::ImageEdited", mirlec::webmodels::response::ImageEdited)       \
    X("mirlec::webmodels::response::IssueActions", mirlec::webmodels::response::IssueActions)     \
    X("mirlec::webRequestModels::ResponseIssues", mirlec::webRequestModels::ResponseIssues)       \
    X("mirlec::webmodels::response::UiActions", mirlec::webmodels::response::UiActions)           \
    X("mirlec::webmodels::response::ViewpointActions",                                            \
      mirlec::webmodels::response::ViewpointActions)                                              \
    X("mirlec::webmodels::DynamicDictionary", mirlec::webmodels::DynamicDictionary)               \
    X("mirlec::services::RawExporterns::Web::Export",                                             \
      mirlec::services::RawExporterns::Web::Export)                                               \
    X("mirlec::services::RawExporterns::Web::NameId",                                             \
      mirlec::services::RawExporterns::Web::NameId)                                               \
    X("mirlec::services::RawExporterns::Web::NameIdDate",                                         \
      mirlec::services::RawExporterns::Web::NameIdDate)                                           \
    X("mirlec::services::RawExporterns::Web::ResultItem",                                         \
      mirlec::services::RawExporterns::Web::ResultItem)                                           \
    X("mirlec::webmodels::response::Export", mirlec::webmodels::response::Export)
