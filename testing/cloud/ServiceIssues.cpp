// Issues: the issue bodies the service takes, the issue list with its filters and pages, and
// creating, updating, patching, archiving and reading issues and their history.

#include <algorithm>
#include <vector>

#include "IssueOrder.hpp"
#include "JsonHelpers.hpp"
#include "ServiceData.hpp"
#include "TextCoding.hpp"

namespace vessik::cloud {

using namespace json;

namespace {

// Issue properties whose changes the history records, with how each is shown.
struct Tracked {
    // Name of the member on the issue whose value is compared.
    const char* key;
    // Name written into the change's Property, for example ProjectPhase is recorded as Phase.
    const char* property;
};
// Changes are listed in this order within a change set.
constexpr Tracked kTracked[] = {
    {"Title", "Title"},      {"Description", "Description"}, {"Group", "Group"},
    {"DueDate", "DueDate"},  {"AssignedTo", "AssignedTo"},   {"ProjectPhase", "Phase"},
    {"ProjectZone", "Zone"}, {"Priority", "Priority"},       {"Status", "Status"},
    {"Type", "Type"},        {"Disciplines", "Disciplines"}};

// Turns a value into the text compared and stored by the history. A missing or null value gives an
// empty text, and arrays join their elements with ", ". For example, [{"Name":"A"},{"Name":"B"}]
// gives "A, B". Objects show their Name, else "FirstName LastName", else their JSON text.
std::string DisplayText(const rapidjson::Value* value) {
    if (value == nullptr || value->IsNull()) return {};
    if (value->IsString()) return value->GetString();
    if (value->IsArray()) {
        std::string joined;
        for (const auto& element : value->GetArray()) {
            if (!joined.empty()) joined += ", ";
            joined += DisplayText(&element);
        }
        return joined;
    }
    if (value->IsObject()) {
        if (const auto* name = Get(*value, "Name"); name && name->IsString())
            return name->GetString();
        const auto* first = Get(*value, "FirstName");
        const auto* last = Get(*value, "LastName");
        if (first && last && first->IsString() && last->IsString())
            return std::string(first->GetString()) + " " + last->GetString();
    }
    return ToText(*value);
}

// Both texts are lowercased before searching, and an empty needle matches any haystack.
bool ContainsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return ToLower(haystack).find(ToLower(needle)) != std::string::npos;
}

}  // namespace

// Overwrites the last modification author and date on each write, with a copy of the user made by
// MakeUserCopy.
void ServiceData::Touch(Value& issue, std::int32_t userId) {
    auto& a = store_.GetAllocator();
    Put(issue, "LastModificationAuthor", MakeUserCopy(userId), a);
    Put(issue, "LastModificationDate", Text(clock_.NowIso(), a), a);
}

// Appends one change set to the issue's _History. With before null no properties are compared, so
// Changes stays empty, which is what creation and archiving record. Otherwise each tracked
// property whose display text differs between before and issue is listed. A change that shows the
// same text, such as two entries with the same Name, is not recorded.
void ServiceData::AddChangeSet(Value& issue, std::int32_t userId, const char* changeType,
                               const Value* before) {
    auto& a = store_.GetAllocator();
    Value changes(rapidjson::kArrayType);
    if (before != nullptr) {
        for (const Tracked& t : kTracked) {
            const std::string oldText = DisplayText(Get(*before, t.key));
            const std::string newText = DisplayText(Get(issue, t.key));
            if (oldText == newText) continue;
            Value change(rapidjson::kObjectType);
            Put(change, "NewValue", Text(newText, a), a);
            Put(change, "OldValue", Text(oldText, a), a);
            Put(change, "Property", Text(t.property, a), a);
            changes.PushBack(change, a);
        }
    }
    Value changeSet(rapidjson::kObjectType);
    Put(changeSet, "Author", MakeUserCopy(userId), a);
    Put(changeSet, "CreationDate", Text(clock_.NowIso(), a), a);
    Put(changeSet, "ChangeType", Text(changeType, a), a);
    Put(changeSet, "Changes", std::move(changes), a);
    issue["_History"].PushBack(changeSet, a);
}

// Applies the members of an issue body (the service's PUT/POST issue shape) that it carries;
// members it leaves out keep their values. Answers an error text, empty on success; on an
// error the issue may be half changed, so callers work on a copy.
std::string ServiceData::ApplyIssueBody(Value& issue, const Value& body, const Value& project) {
    auto& a = store_.GetAllocator();
    if (!body.IsObject()) return "the body is not a JSON object";
    // A null member counts as absent, so a body cannot clear a member by sending null.
    auto present = [&](const char* key) -> const Value* {
        const Value* v = Get(body, key);
        return (v == nullptr || v->IsNull()) ? nullptr : v;
    };

    for (const char* key : {"Title", "Description", "Group"}) {
        const Value* v = present(key);
        if (v == nullptr) continue;
        if (!v->IsString()) return std::string(key) + " must be text";
        Put(issue, key, Value(*v, a), a);
    }
    // Title is checked on the result, not the body. An update may leave Title out if the issue
    // already has one, but a new issue must bring it.
    if (const Value* title = Get(issue, "Title");
        !title || !title->IsString() || title->GetStringLength() == 0)
        return "Title is required";
    // present("Group") was checked to be text above, so GetStringLength is defined here. An empty
    // Group skips the catalogue check.
    if (const Value* group = present("Group"); group && group->GetStringLength() > 0) {
        bool known = false;
        // The group must equal one of the project's IssuesGroups texts exactly, case included.
        for (const auto& g : project["IssuesGroups"].GetArray())
            known =
                known || (g.IsString() && std::string_view(g.GetString()) == group->GetString());
        if (!known) return std::string("unknown Group ") + group->GetString();
    }
    // LooksLikeDate decides whether the text has a date shape; the value is stored as the given
    // text.
    if (const Value* due = present("DueDate")) {
        if (!due->IsString() || !LooksLikeDate(due->GetString()))
            return "DueDate must be an ISO 8601 date";
        Put(issue, "DueDate", Value(*due, a), a);
    }
    // Only the type is checked, not whether the issue has a viewpoint with this Id.
    if (const Value* id = present("DefaultViewpointId")) {
        if (!id->IsInt()) return "DefaultViewpointId must be an integer";
        Put(issue, "DefaultViewpointId", Value(id->GetInt()), a);
    }
    if (const Value* id = present("AssignedToUserId")) {
        if (!id->IsInt()) return "AssignedToUserId must be an integer";
        // The issue stores a full copy of the project's user entry, not the id.
        const Value* user = FindById(project["Users"], id->GetInt());
        if (user == nullptr)
            return "AssignedToUserId " + std::to_string(id->GetInt()) +
                   " is no user of the project";
        Put(issue, "AssignedTo", Value(*user, a), a);
    }

    // bodyKey holds an id in the body, catalogue is the project array it is looked up in, and
    // issueKey receives a copy of the found entry.
    struct Catalogue {
        const char* bodyKey;
        const char* catalogue;
        const char* issueKey;
    };
    // The result is -1 when the project settings name no closed status.
    const std::int32_t closedStatus =
        IntOf(Get(*GetOr(project, "ProjectSettings", Null()), "ClosedProjectIssueStatusId"))
            .value_or(-1);
    const std::optional<std::int32_t> statusBefore =
        IntOf(Get(*GetOr(issue, "Status", Null()), "Id"));
    for (const Catalogue& c :
         {Catalogue{"ProjectPhaseId", "Phases", "ProjectPhase"},
          Catalogue{"ProjectZoneId", "Zones", "ProjectZone"},
          Catalogue{"PriorityId", "Priorities", "Priority"},
          Catalogue{"StatusId", "Statuses", "Status"}, Catalogue{"TypeId", "Types", "Type"}}) {
        const Value* id = present(c.bodyKey);
        if (id == nullptr) continue;
        if (!id->IsInt()) return std::string(c.bodyKey) + " must be an integer";
        const Value* entry = FindById(project[c.catalogue], id->GetInt());
        if (entry == nullptr)
            return std::string("unknown ") + c.bodyKey + " " + std::to_string(id->GetInt());
        Put(issue, c.issueKey, Value(*entry, a), a);
    }
    const std::optional<std::int32_t> statusAfter =
        IntOf(Get(*GetOr(issue, "Status", Null()), "Id"));
    // ClosingDate only changes when the status Id changes. Moving into the closed status stamps
    // the current time, and moving to any other status removes the date. Sending the closed status
    // again keeps the original date.
    if (statusAfter != statusBefore) {
        if (statusAfter == closedStatus)
            Put(issue, "ClosingDate", Text(clock_.NowIso(), a), a);
        else
            Erase(issue, "ClosingDate");
    }

    // Identifier lists resolved against a catalogue of the project.
    auto resolveIds = [&](const Value& ids, const Value& catalogue, const char* what, auto wrap,
                          Value& out) -> std::string {
        if (!ids.IsArray()) return std::string(what) + " must be an array";
        out.SetArray();
        for (const auto& id : ids.GetArray()) {
            if (!id.IsInt()) return std::string(what) + " must hold integers";
            const Value* entry = FindById(catalogue, id.GetInt());
            if (entry == nullptr)
                return std::string("unknown ") + what + " " + std::to_string(id.GetInt());
            out.PushBack(wrap(*entry), a);
        }
        return {};
    };
    // asIs stores a copy of the catalogue entry, and asTeam wraps it as {"Team": entry}, the shape
    // the confidentiality and notify lists use.
    auto asIs = [&](const Value& entry) { return Value(entry, a); };
    auto asTeam = [&](const Value& entry) {
        Value team(rapidjson::kObjectType);
        team.AddMember("Team", Value(entry, a), a);
        return team;
    };

    if (const Value* ids = present("Disciplines")) {
        Value out;
        if (auto e = resolveIds(*ids, project["Disciplines"], "Disciplines", asIs, out); !e.empty())
            return e;
        Put(issue, "Disciplines", std::move(out), a);
    }
    // The whole Confidentiality is replaced. Leaving out TeamIds or setting it to null gives an
    // empty Teams list.
    if (const Value* conf = present("Confidentiality")) {
        if (!conf->IsObject()) return "Confidentiality must be an object";
        Value teams(rapidjson::kArrayType);
        if (const Value* ids = Get(*conf, "TeamIds"); ids && !ids->IsNull())
            if (auto e = resolveIds(*ids, project["Teams"], "TeamIds", asTeam, teams); !e.empty())
                return e;
        Value confidentiality(rapidjson::kObjectType);
        confidentiality.AddMember("Teams", teams, a);
        Put(issue, "Confidentiality", std::move(confidentiality), a);
    }
    // The notify list is replaced as a whole; either id list may be left out and then becomes
    // empty.
    if (const Value* notify = present("NotifyList")) {
        if (!notify->IsObject()) return "NotifyList must be an object";
        Value teams(rapidjson::kArrayType), users(rapidjson::kArrayType);
        if (const Value* ids = Get(*notify, "TeamsToNotify"); ids && !ids->IsNull())
            if (auto e = resolveIds(*ids, project["Teams"], "TeamsToNotify", asTeam, teams);
                !e.empty())
                return e;
        if (const Value* ids = Get(*notify, "UsersToNotify"); ids && !ids->IsNull())
            if (auto e = resolveIds(*ids, project["Users"], "UsersToNotify", asIs, users);
                !e.empty())
                return e;
        Value list(rapidjson::kObjectType);
        list.AddMember("TeamsToNotify", teams, a);
        list.AddMember("UsersToNotify", users, a);
        Put(issue, "NotifyList", std::move(list), a);
    }
    // The given attributes are merged into the issue's list by Id. A given attribute replaces the
    // entry with the same Id, and entries that are not mentioned stay as they were.
    if (const Value* attributes = present("CustomAttributes")) {
        if (!attributes->IsArray()) return "CustomAttributes must be an array";
        if (!Get(issue, "CustomAttributes")) Put(issue, "CustomAttributes", EmptyArrayValue(), a);
        // Lists the attribute ids the project settings mark as mandatory, keeping only the integer
        // entries.
        const std::vector<std::int32_t> mandatory = [&] {
            std::vector<std::int32_t> ids;
            const Value* settings = Get(project, "ProjectSettings");
            if (const Value* list =
                    settings ? Get(*settings, "IssueMandatoryCustomAttributeId") : nullptr;
                list && list->IsArray())
                for (const auto& id : list->GetArray())
                    if (id.IsInt()) ids.push_back(id.GetInt());
            return ids;
        }();
        for (const auto& given : attributes->GetArray()) {
            const auto attributeId = IntOf(Get(given, "ProjectAttributeId"));
            if (!attributeId) return "CustomAttributes entries need a ProjectAttributeId";
            const Value* definition = FindById(project["ProjectCustomAttributes"], *attributeId);
            if (definition == nullptr)
                return "unknown ProjectAttributeId " + std::to_string(*attributeId);
            // The value ids are resolved against the attribute's own ProjectCustomAttributeValues.
            // Leaving them out gives an empty PredefinedValues.
            Value values(rapidjson::kArrayType);
            if (const Value* ids = Get(given, "ProjectAttributeValueIds"); ids && !ids->IsNull())
                if (auto e = resolveIds(*ids, (*definition)["ProjectCustomAttributeValues"],
                                        "ProjectAttributeValueIds", asIs, values);
                    !e.empty())
                    return e;
            Value attribute(rapidjson::kObjectType);
            Put(attribute, "Id", Value(*attributeId), a);
            Put(attribute, "Name", Value(*GetOr(*definition, "Name", Null()), a), a);
            Put(attribute, "IsMandatory",
                Value(std::find(mandatory.begin(), mandatory.end(), *attributeId) !=
                      mandatory.end()),
                a);
            Put(attribute, "PredefinedValues", std::move(values), a);
            if (const Value* text = Get(given, "Value"); text && text->IsString())
                Put(attribute, "TextValue", Value(*text, a), a);
            // The replaced entry is rebuilt from this body only, so a TextValue it had before is
            // lost unless Value is sent again.
            Value& list = issue["CustomAttributes"];
            if (Value* old = FindById(list, *attributeId))
                *old = attribute;
            else
                list.PushBack(attribute, a);
        }
    }
    // Every listed id must name a viewpoint of the issue. Ids before a bad one are already erased,
    // which the caller's copy absorbs.
    if (const Value* ids = present("ViewpointToDeleteId")) {
        if (!ids->IsArray()) return "ViewpointToDeleteId must be an array";
        Value* viewpoints = GetMutable(issue, "Viewpoints");
        for (const auto& id : ids->GetArray()) {
            if (!id.IsInt()) return "ViewpointToDeleteId must hold integers";
            if (viewpoints == nullptr || !EraseById(*viewpoints, id.GetInt()))
                return "no viewpoint " + std::to_string(id.GetInt()) + " on this issue";
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Operations

CloudResponse ServiceData::ListIssues(const RouteArgs& route) {
    const Value& project = *route.project;
    const LoggedRequest& request = route.request;
    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    const auto params = request.QueryParams();

    // Paging is 1-based: by default the list starts at the first record and returns 25.
    bool includeViewpoints = false;
    std::int64_t startRecord = 1;
    std::int64_t returnCount = 25;
    // Each filter parameter narrows the list; its repeated values widen it.
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    for (const auto& [param, value] : params) {
        const std::string& name = param;  // a lambda below needs a variable, not a binding
        // The value is split at commas, and each piece is trimmed and compared without case. For
        // example, "ClashGroup, viewpoints" switches viewpoints on.
        if (name == "additionalIncludes") {
            std::string_view rest = value;
            while (!rest.empty()) {
                const std::size_t comma = rest.find(',');
                includeViewpoints =
                    includeViewpoints ||
                    EqualsIgnoringCase(TrimBlanks(rest.substr(0, comma)), "Viewpoints");
                rest =
                    comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
        } else if (name == "startRecord" || name == "returnCount") {
            const auto number = ParseInt(value);
            if (!number) return CloudResponse::Error(400, name + " must be an integer");
            (name == "startRecord" ? startRecord : returnCount) = *number;
        } else if (name == "sort" || name == "filters.customAttributes") {
            // Accepted; the stand-in keeps issues in creation order and does not filter on
            // custom attributes.
        } else {
            // Any other parameter becomes a filter, and repeats of it add values to the same
            // entry. Names are only checked later, inside matches.
            auto it = std::find_if(filters.begin(), filters.end(),
                                   [&](const auto& f) { return f.first == name; });
            if (it == filters.end()) it = filters.insert(filters.end(), {name, {}});
            it->second.push_back(value);
        }
    }
    if (returnCount < 1) return CloudResponse::Error(400, "returnCount must be at least 1");
    // A start below 1 is moved to the first record rather than rejected.
    if (startRecord < 1) startRecord = 1;

    auto idOf = [](const Value& issue, const char* key) {
        return IntOf(Get(*GetOr(issue, key, Null()), "Id"));
    };
    auto idIn = [](std::optional<std::int32_t> id, const std::vector<std::int32_t>& ids) {
        return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
    };
    struct IdFilter {
        const char* param;
        const char* member;
    };
    // Each singular parameter and its plural filters form test the Id of the same issue member.
    static constexpr IdFilter kIdFilters[] = {{"statusId", "Status"},
                                              {"filters.statusIds", "Status"},
                                              {"priorityId", "Priority"},
                                              {"filters.priorityIds", "Priority"},
                                              {"assignedToUserId", "AssignedTo"},
                                              {"filters.assignedToUserIds", "AssignedTo"},
                                              {"filters.authorUserIds", "Author"},
                                              {"filters.typeIds", "Type"},
                                              {"filters.projectPhaseIds", "ProjectPhase"},
                                              {"filters.projectZoneIds", "ProjectZone"}};

    std::string badFilter;
    // An issue passes only if it passes every filter, and a filter passes if any of its values
    // matches. A malformed value or unknown name sets badFilter and fails the issue.
    auto matches = [&](const Value& issue) {
        for (const auto& filter : filters) {
            const std::string& name = filter.first;
            const std::vector<std::string>& values = filter.second;
            std::vector<std::int32_t> ids;
            // Each value must parse as an integer within the int32 range. Otherwise the filter is
            // marked bad.
            auto needIds = [&] {
                for (const auto& v : values) {
                    const auto n = ParseInt(v);
                    if (!n || *n < INT32_MIN || *n > INT32_MAX) {
                        badFilter = name;
                        return false;
                    }
                    ids.push_back(static_cast<std::int32_t>(*n));
                }
                return true;
            };
            const IdFilter* idFilter = nullptr;
            for (const IdFilter& f : kIdFilters)
                if (name == f.param) idFilter = &f;
            if (idFilter != nullptr) {
                if (!needIds() || !idIn(idOf(issue, idFilter->member), ids)) return false;
            } else if (name == "filters.disciplineIds" || name == "filters.confidentialityIds") {
                if (!needIds()) return false;
                bool any = false;
                const bool disciplines = name == "filters.disciplineIds";
                const Value* list = disciplines
                                        ? Get(issue, "Disciplines")
                                        : Get(*GetOr(issue, "Confidentiality", Null()), "Teams");
                if (list != nullptr && list->IsArray())
                    for (const auto& entry : list->GetArray())
                        any = any ||
                              idIn(disciplines ? IntOf(Get(entry, "Id"))
                                               : IntOf(Get(*GetOr(entry, "Team", Null()), "Id")),
                                   ids);
                if (!any) return false;
            } else if (name == "filters.issueGroups") {
                // Compares the issue's Group text against the given groups exactly, case included.
                if (std::find(values.begin(), values.end(), StringOf(Get(issue, "Group"))) ==
                    values.end())
                    return false;
            } else if (name == "filters.term") {
                const std::string number = std::to_string(IntOf(Get(issue, "Number")).value_or(0));
                bool any = false;
                for (const auto& term : values)
                    any = any || ContainsIgnoringCase(StringOf(Get(issue, "Title")), term) ||
                          ContainsIgnoringCase(StringOf(Get(issue, "Description")), term) ||
                          term == number;
                if (!any) return false;
            } else if (name == "filters.description") {
                bool any = false;
                for (const auto& term : values)
                    any = any || ContainsIgnoringCase(StringOf(Get(issue, "Description")), term);
                if (!any) return false;
            } else if (name == "filters.creationDateStart" || name == "filters.creationDateEnd" ||
                       name == "filters.dueDateStart" || name == "filters.dueDateEnd") {
                // The parameter name chooses the issue member and the kind of bound.
                const bool creation = name.starts_with("filters.creation");
                const bool start = name.ends_with("Start");
                const Value* date = Get(issue, creation ? "CreationDate" : "DueDate");
                // An issue without the date fails any bound on that date.
                if (date == nullptr || !date->IsString()) return false;
                // Every given bound must hold, unlike the other filters, where one value is
                // enough.
                for (const auto& bound : values) {
                    if (!LooksLikeDate(bound)) {
                        badFilter = name;
                        return false;
                    }
                    // ISO 8601 texts in one form order like the instants they name.
                    const std::string_view d = date->GetString();
                    // A start bound fails when the date sorts before it. An end bound compares
                    // only the date's prefix of the bound's length, so a date-only end bound lets
                    // any time on that day pass.
                    if (start ? d < std::string_view(bound) : d.substr(0, bound.size()) > bound)
                        return false;
                }
            } else {
                badFilter = name;
                return false;
            }
        }
        return true;
    };

    std::vector<const Value*> matched;
    std::int32_t projectTotal = 0;
    // Archived issues and those of other projects are skipped. projectTotal counts the remaining
    // issues, whether or not they pass the filters.
    for (const auto& issue : store_["issues"].GetArray()) {
        if (IntOf(Get(issue, "ProjectId")) != projectId || issue["_Archived"].GetBool()) continue;
        ++projectTotal;
        if (matches(issue)) matched.push_back(&issue);
        // badFilter is only set once some issue reaches the bad filter in matches. With no issues
        // to test, an unknown parameter goes unreported.
        if (!badFilter.empty())
            return CloudResponse::Error(400, "unknown or malformed parameter " + badFilter);
    }

    rapidjson::Document out(rapidjson::kArrayType);
    auto& a = out.GetAllocator();
    const auto total = static_cast<std::int64_t>(matched.size());
    // The page covers zero-based indices startRecord-1 up to, but not including,
    // startRecord-1+returnCount. For example, start 26, count 25 and 60 matches give indices 25 to
    // 49.
    for (std::int64_t i = startRecord - 1; i < total && i < startRecord - 1 + returnCount; ++i) {
        Value issue = PublicCopy(*matched[static_cast<std::size_t>(i)], a);
        if (!includeViewpoints) Erase(issue, "Viewpoints");
        out.PushBack(issue, a);
    }

    // The page count rounds up: 60 matches at 25 per page give 3 pages, and 0 matches give 0.
    const std::int64_t pages = (total + returnCount - 1) / returnCount;
    // The links carry only the paging parameters and a fixed additionalIncludes value; the
    // request's filters are not repeated.
    auto link = [&](std::int64_t start) {
        return std::string(kBasePlaceholder) + request.path +
               "?additionalIncludes=Viewpoints,ClashGroup&startRecord=" + std::to_string(start) +
               "&returnCount=" + std::to_string(returnCount);
    };
    rapidjson::Document pagination(rapidjson::kObjectType);
    auto& pa = pagination.GetAllocator();
    pagination.AddMember("TotalCount", static_cast<std::int64_t>(total), pa);
    pagination.AddMember("TotalProjectIssues", projectTotal, pa);
    pagination.AddMember("TotalPages", pages, pa);
    // Start 10 with count 25 gives a previous start of 1. The first page has a null PrevLink.
    pagination.AddMember("PrevLink",
                         startRecord > 1
                             ? Text(link(std::max<std::int64_t>(1, startRecord - returnCount)), pa)
                             : Value(),
                         pa);
    // A next link is given while matches remain after this page: with start 26, count 25 and total
    // 60, 50 is below 60, so the next start is 51.
    pagination.AddMember(
        "NextLink",
        startRecord - 1 + returnCount < total ? Text(link(startRecord + returnCount), pa) : Value(),
        pa);

    CloudResponse response = CloudResponse::Json(200, Render(out));
    // The paging data goes in the x-pagination header as JSON, and the body holds only the issues.
    response.headers.push_back({"x-pagination", Render(pagination)});
    return response;
}

CloudResponse ServiceData::CreateIssue(const RouteArgs& route) {
    const Value& project = *route.project;
    const LoggedRequest& request = route.request;
    const std::int32_t userId = route.userId;
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    auto& a = store_.GetAllocator();
    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    // Issue numbers are per project, one above the highest in use, archived issues included, and
    // start at 1.
    std::int32_t number = 1;
    for (const auto& issue : store_["issues"].GetArray())
        if (IntOf(Get(issue, "ProjectId")) == projectId)
            number = std::max(number, IntOf(Get(issue, "Number")).value_or(0) + 1);

    Value issue(rapidjson::kObjectType);
    // The id counter only advances once the body has been accepted, so a rejected create uses up
    // no id.
    Put(issue, "Id", Value(nextIssueId_), a);
    Put(issue, "ProjectId", Value(projectId), a);
    Put(issue, "Number", Value(number), a);
    // What the body leaves out takes the project's defaults.
    const Value* settings = Get(project, "ProjectSettings");
    // Defaults are written into a copy so the parsed body is not altered. They fill members that
    // are absent or null, and an explicit id is kept.
    rapidjson::Document merged;
    merged.CopyFrom(body, merged.GetAllocator());
    struct Default {
        const char* setting;
        const char* bodyKey;
    };
    for (const Default& d : {Default{"DefaultProjectIssueStatusId", "StatusId"},
                             Default{"DefaultProjectIssuePriorityId", "PriorityId"},
                             Default{"DefaultProjectIssueTypeId", "TypeId"},
                             Default{"DefaultProjectPhaseId", "ProjectPhaseId"},
                             Default{"DefaultProjectZoneId", "ProjectZoneId"}}) {
        const auto id = settings ? IntOf(Get(*settings, d.setting)) : std::nullopt;
        const Value* given = Get(merged, d.bodyKey);
        if (id && (given == nullptr || given->IsNull()))
            Put(merged, d.bodyKey, Value(*id), merged.GetAllocator());
    }
    // On an error the half-built issue is simply dropped, since nothing has been stored yet.
    if (auto error = ApplyIssueBody(issue, merged, project); !error.empty())
        return CloudResponse::Error(400, error);

    const std::string now = clock_.NowIso();
    Put(issue, "Author", MakeUserCopy(userId), a);
    Put(issue, "CreationDate", Text(now, a), a);
    Put(issue, "CreationSource", Text("Addin", a), a);
    // Viewpoints is added empty when missing, so later viewpoint writes can push into it.
    if (!Get(issue, "Viewpoints")) Put(issue, "Viewpoints", EmptyArrayValue(), a);
    Put(issue, "_Comments", EmptyArrayValue(), a);
    Put(issue, "_Attachments", EmptyArrayValue(), a);
    Put(issue, "_History", EmptyArrayValue(), a);
    Put(issue, "_Archived", Value(false), a);
    Touch(issue, userId);
    // A creation is recorded with an empty Changes list.
    AddChangeSet(issue, userId, "Created", nullptr);
    // The issue is reordered before it is pushed, because PushBack moves it into the store.
    Reorder(issue, kIssueOrder, a);
    ++nextIssueId_;
    store_["issues"].PushBack(issue, a);
    rapidjson::Document out;
    return CloudResponse::Json(
        201, Render(PublicCopy(store_["issues"][store_["issues"].Size() - 1], out.GetAllocator())));
}

CloudResponse ServiceData::GetIssue(const RouteArgs& route) {
    rapidjson::Document out;
    return CloudResponse::Json(200, Render(PublicCopy(*route.issue, out.GetAllocator())));
}

CloudResponse ServiceData::UpdateIssue(const RouteArgs& route) {
    const Value& project = *route.project;
    Value& issue = *route.issue;
    const LoggedRequest& request = route.request;
    const std::int32_t userId = route.userId;
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    auto& a = store_.GetAllocator();
    // Changes are applied to a copy and only assigned back after success, so an invalid body
    // leaves the stored issue unchanged. The history compares the copy against the original.
    Value changed(issue, a);
    if (auto error = ApplyIssueBody(changed, body, project); !error.empty())
        return CloudResponse::Error(400, error);
    Touch(changed, userId);
    AddChangeSet(changed, userId, "Updated", &issue);
    Reorder(changed, kIssueOrder, a);
    issue = changed;
    rapidjson::Document out;
    return CloudResponse::Json(200, Render(PublicCopy(issue, out.GetAllocator())));
}

// The patch operations are turned into one issue body, which is then applied to each listed issue.
CloudResponse ServiceData::PatchIssues(const RouteArgs& route) {
    const Value& project = *route.project;
    const LoggedRequest& request = route.request;
    const std::int32_t userId = route.userId;
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const Value* ids = Get(body, "IssueIds");
    const Value* operations = Get(body, "Operations");
    if (ids == nullptr || !ids->IsArray() || operations == nullptr || !operations->IsArray())
        return CloudResponse::Error(400, "IssueIds and Operations must be arrays");

    // The operations become one issue body; the JSON Pointer of each names its member.
    struct PathKey {
        const char* path;
        const char* bodyKey;
    };
    // Maps each supported patch path to the body member it sets, for example /LabelIds to
    // Disciplines and /PhaseId to ProjectPhaseId.
    static constexpr PathKey kPaths[] = {{"/AssignedToUserId", "AssignedToUserId"},
                                         {"/DueDate", "DueDate"},
                                         {"/Group", "Group"},
                                         {"/LabelIds", "Disciplines"},
                                         {"/PriorityId", "PriorityId"},
                                         {"/PhaseId", "ProjectPhaseId"},
                                         {"/StatusId", "StatusId"},
                                         {"/TeamIds", "Confidentiality"},
                                         {"/TypeId", "TypeId"},
                                         {"/ZoneId", "ProjectZoneId"},
                                         {"/CustomAttributes", "CustomAttributes"}};
    rapidjson::Document patch(rapidjson::kObjectType);
    auto& pa = patch.GetAllocator();
    // Operations are applied in order, so a later operation on the same path replaces an earlier
    // one.
    for (const auto& op : operations->GetArray()) {
        if (StringOf(Get(op, "op")) != "replace")
            return CloudResponse::Error(400, "only replace operations are supported");
        const std::string path = StringOf(Get(op, "path"));
        const Value* value = Get(op, "value");
        const PathKey* known = nullptr;
        for (const PathKey& p : kPaths)
            if (path == p.path) known = &p;
        if (known == nullptr || value == nullptr)
            return CloudResponse::Error(400, "unknown patch path " + path);
        // A team list becomes a Confidentiality object, which replaces the issue's confidentiality
        // as a whole.
        if (path == "/TeamIds") {
            Value conf(rapidjson::kObjectType);
            conf.AddMember("TeamIds", Value(*value, pa), pa);
            Put(patch, known->bodyKey, std::move(conf), pa);
        } else if (path == "/CustomAttributes") {
            if (!value->IsArray())
                return CloudResponse::Error(400, "CustomAttributes must be an array");
            Value list(rapidjson::kArrayType);
            // The patch's id becomes ProjectAttributeId. An integer Value is treated as a single
            // value id and a text Value as free text; any other Value sets neither.
            for (const auto& attribute : value->GetArray()) {
                Value entry(rapidjson::kObjectType);
                entry.AddMember("ProjectAttributeId", Value(*GetOr(attribute, "id", Null()), pa),
                                pa);
                const Value* v = Get(attribute, "Value");
                if (v != nullptr && v->IsInt()) {
                    Value valueIds(rapidjson::kArrayType);
                    valueIds.PushBack(v->GetInt(), pa);
                    entry.AddMember("ProjectAttributeValueIds", valueIds, pa);
                } else if (v != nullptr && v->IsString()) {
                    entry.AddMember("Value", Value(*v, pa), pa);
                }
                list.PushBack(entry, pa);
            }
            Put(patch, known->bodyKey, std::move(list), pa);
        } else {
            Put(patch, known->bodyKey, Value(*value, pa), pa);
        }
    }

    const std::int32_t projectId = IntOf(Get(project, "Id")).value_or(0);
    auto& a = store_.GetAllocator();
    std::vector<std::pair<Value*, Value>> changes;
    // Every issue is checked and changed as a copy first, and the copies are only written once all
    // have passed. So a single missing issue or invalid body leaves every issue unchanged.
    for (const auto& id : ids->GetArray()) {
        Value* issue = id.IsInt() ? FindIssue(projectId, id.GetInt()) : nullptr;
        // A non-integer id is reported as a missing issue.
        if (issue == nullptr) return CloudResponse::Error(404, "no such issue " + ToText(id));
        Value changed(*issue, a);
        if (auto error = ApplyIssueBody(changed, patch, project); !error.empty())
            return CloudResponse::Error(400, error);
        Touch(changed, userId);
        AddChangeSet(changed, userId, "Updated", issue);
        Reorder(changed, kIssueOrder, a);
        changes.emplace_back(issue, std::move(changed));
    }
    rapidjson::Document out(rapidjson::kArrayType);
    // If the same id is listed twice, both copies come from the original issue, the later one is
    // stored, and the answer lists the issue twice.
    for (auto& [issue, changed] : changes) {
        *issue = changed;
        out.PushBack(PublicCopy(*issue, out.GetAllocator()), out.GetAllocator());
    }
    return CloudResponse::Json(200, Render(out));
}

// Sets or clears the archived flag, which hides the issue from ListIssues. Each call records
// Archived or Restored, even when the flag already had that value.
CloudResponse ServiceData::ArchiveIssue(const RouteArgs& route) {
    Value& issue = *route.issue;
    const LoggedRequest& request = route.request;
    const std::int32_t userId = route.userId;
    rapidjson::Document body;
    if (!ParseJsonBody(request.body, body) || !body.IsObject())
        return CloudResponse::Error(400, "the body is not a JSON object");
    const Value* archive = Get(body, "ArchiveIssue");
    if (archive == nullptr || !archive->IsBool())
        return CloudResponse::Error(400, "ArchiveIssue must be true or false");
    // _Archived is set on every issue CreateIssue stores, and ListIssues reads it with GetBool.
    issue["_Archived"].SetBool(archive->GetBool());
    Touch(issue, userId);
    AddChangeSet(issue, userId, archive->GetBool() ? "Archived" : "Restored", nullptr);
    rapidjson::Document out;
    return CloudResponse::Json(200, Render(PublicCopy(issue, out.GetAllocator())));
}

// Answers the change sets in the order they were appended, oldest first, wrapped in a ChangeSets
// member.
CloudResponse ServiceData::IssueHistory(const RouteArgs& route) {
    rapidjson::Document out(rapidjson::kObjectType);
    out.AddMember("ChangeSets", Value((*route.issue)["_History"], out.GetAllocator()),
                  out.GetAllocator());
    return CloudResponse::Json(200, Render(out));
}

}  // namespace vessik::cloud
