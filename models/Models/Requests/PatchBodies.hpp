#pragma once

// The body of one PATCH request that changes several issues at once: the issue identifiers and
// the changes as JSON Patch "replace" operations, one per changed field.

#include <rapidjson/document.h>

#include "GSRoot/Definitions.hpp"
#include "GSRoot/UniString.hpp"
#include "Json/Record.hpp"

namespace pellaro::models::requests::patch {

using Mirlec::Json::ArrayProperty;
using Mirlec::Json::DateTime;
using Mirlec::Json::Property;

// One custom-attribute value: a text for "text" attributes, a predefined value's identifier for
// "Predefined" ones. Both values share the key "Value"; one of them is set.
class CustomAttribute : public Mirlec::Json::BaseObject {
public:
    Property<Int32> id{"id"};
    Property<GS::UniString> type{"type"};
    Property<GS::UniString> TextValue{"Value"};
    Property<Int32> IdValue{"Value"};

    MIRLEC_JSON_MEMBERS(id, type, TextValue, IdValue)
};

}  // namespace pellaro::models::requests::patch

namespace pellaro::models {

// One operation. The single value and the list share the key "value"; one of them is set.
template <typename T>
class PatchRequest : public Mirlec::Json::BaseObject {
public:
    Mirlec::Json::Property<GS::UniString> op{"op"};
    Mirlec::Json::Property<GS::UniString> path{"path"};
    Mirlec::Json::Property<T> value{"value"};
    Mirlec::Json::ArrayProperty<T> values{"value"};

    MIRLEC_JSON_MEMBERS(op, path, value, values)
};

}  // namespace pellaro::models

namespace pellaro::models::requests::patch {

// The changed fields; every key is the JSON Pointer its operation addresses. Written as the
// member "Operations", one operation per field that has a value, in member order; the member is
// present even when nothing changes. Nothing reads these back.
class PatchIssuesOperations : public Mirlec::Json::BaseObject {
public:
    Property<Int32> AssignedToUserId{"/AssignedToUserId"};
    Property<DateTime> DueDate{"/DueDate"};
    Property<GS::UniString> Group{"/Group"};
    ArrayProperty<Int32> LabelIds{"/LabelIds"};
    Property<Int32> PriorityId{"/PriorityId"};
    Property<Int32> PhaseId{"/PhaseId"};
    Property<Int32> StatusId{"/StatusId"};
    ArrayProperty<Int32> TeamIds{"/TeamIds"};
    Property<Int32> TypeId{"/TypeId"};
    Property<Int32> ZoneId{"/ZoneId"};
    ArrayProperty<patch::CustomAttribute> CustomAttributes{"/CustomAttributes"};

    void Read(const rapidjson::Value& object) override;
    void Write(rapidjson::Value& object, Mirlec::Json::Allocator& allocator,
               bool writeUnset) const override;
};

// {"IssueIds": [...], "Operations": [...]}
class PatchIssues : public Mirlec::Json::BaseObject {
public:
    ArrayProperty<Int32> IssueIds{"IssueIds"};
    PatchIssuesOperations operations;

    MIRLEC_JSON_MEMBERS(IssueIds, operations)
};

}  // namespace pellaro::models::requests::patch
