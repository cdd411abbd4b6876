#pragma once

#include <compare>

#include "GSRoot/Definitions.hpp"

namespace Mirlec::Json {

// The date-time member kind: a host time value under a type of the record layer's own. The host
// spells its time value with one of its integer types, so a date member is told from an integer
// member by this type, never by how the host spells GSTime.
class DateTime {
public:
    constexpr DateTime() noexcept = default;
    constexpr explicit DateTime(GSTime time) noexcept : time_(time) {}

    // The host time value, as the host's time functions take it.
    constexpr GSTime Time() const noexcept { return time_; }

    friend constexpr bool operator==(DateTime, DateTime) noexcept = default;
    friend constexpr auto operator<=>(DateTime, DateTime) noexcept = default;

private:
    GSTime time_ = 0;
};

}  // namespace Mirlec::Json
