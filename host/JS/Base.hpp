#pragma once

// The JavaScript values a page and the add-on exchange: plain values, arrays, objects and
// functions. They are always held through GS::Ref and told apart by checked casts
// (GS::CheckedCast, GS::DynamicCast).
namespace JS {

class Base {
public:
    Base() = default;
    Base(const Base&) = default;
    Base& operator=(const Base&) = default;
    virtual ~Base();
};

}  // namespace JS
