#pragma once

// Helpers of the conversions between records. They copy values, never keys: a converted record
// keeps the keys of its own members. They never read a member that holds no value; an element
// whose identifier has no value is left out.

#include <optional>

#include "GSRoot/Definitions.hpp"
#include "Json/Record.hpp"
#include "Models/IssueRecords.hpp"
#include "Models/Requests/IssueBodies.hpp"

namespace pellaro::models::detail {

template <typename T>
void CopyValue(Mirlec::Json::Property<T>& target, const Mirlec::Json::Property<T>& source) {
    if (source.HasValue()) target.Set(source.Get());
}

template <typename T>
void CopyItems(Mirlec::Json::ArrayProperty<T>& target,
               const Mirlec::Json::ArrayProperty<T>& source) {
    target.Set(source.Items());
}

// The "Id" of a nested record, when both the record and its identifier have a value.
template <typename R>
std::optional<Int32> IdOf(const Mirlec::Json::Property<R>& record) {
    if (!record.HasValue() || !record.Get().Id.HasValue()) return std::nullopt;
    return record.Get().Id.Get();
}

template <typename R>
void CopyIdOf(Mirlec::Json::Property<Int32>& target, const Mirlec::Json::Property<R>& record) {
    if (const std::optional<Int32> id = IdOf(record)) target.Set(*id);
}

// The identifiers of the elements that have one, in order.
template <typename R>
void CopyIds(Mirlec::Json::ArrayProperty<Int32>& target,
             const Mirlec::Json::ArrayProperty<R>& source) {
    for (const R& element : source) {
        if (element.Id.HasValue()) target.Push(element.Id.Get());
    }
}

// The identifiers of the teams whose team reference and its identifier have a value.
inline void CopyTeamIds(Mirlec::Json::ArrayProperty<Int32>& target,
                        const Mirlec::Json::ArrayProperty<Team>& teams) {
    for (const Team& team : teams) {
        if (const std::optional<Int32> id = IdOf(team.Team)) target.Push(*id);
    }
}

inline requests::put::NotifyList ToNotifyIds(const NotifyList& notifyList) {
    requests::put::NotifyList ids;
    CopyTeamIds(ids.TeamsToNotify, notifyList.TeamsToNotify);
    CopyIds(ids.UsersToNotify, notifyList.UsersToNotify);
    return ids;
}

// Custom-attribute values of a page record, without those that name no attribute.
inline void CopyCustomAttributes(
    Mirlec::Json::ArrayProperty<requests::put::CustomAttribute>& target,
    const Mirlec::Json::ArrayProperty<requests::put::CustomAttribute>& source) {
    for (const requests::put::CustomAttribute& attribute : source) {
        if (attribute.ProjectAttributeId.HasValue()) target.Push(attribute);
    }
}

}  // namespace pellaro::models::detail
