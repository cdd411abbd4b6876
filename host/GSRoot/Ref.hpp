#pragma once

#include <memory>
#include <utility>

#include "GSRoot/GSException.hpp"

namespace GS {

// Counted reference. Shares ownership like std::shared_ptr and converts along the class tree.
template <typename T>
class Ref {
public:
    Ref() = default;

    // Assumed: counted references of page values.
    Ref(std::nullptr_t) {}
    Ref(T* object) : ptr_(object) {}
    Ref(std::shared_ptr<T> object) : ptr_(std::move(object)) {}
    template <typename U>
    Ref(const Ref<U>& other) : ptr_(other.AsShared()) {}

    // Assumed: counted references of page values.
    T* operator->() const { return ptr_.get(); }
    T& operator*() const { return *ptr_; }
    T* Get() const { return ptr_.get(); }
    bool IsNull() const { return ptr_ == nullptr; }
    explicit operator bool() const { return ptr_ != nullptr; }
    const std::shared_ptr<T>& AsShared() const { return ptr_; }

    bool operator==(const Ref& other) const { return ptr_ == other.ptr_; }

private:
    std::shared_ptr<T> ptr_;
};

// Checked down-cast: a null reference when the object is not a U.
template <typename U, typename T>
Ref<U> DynamicCast(const Ref<T>& ref) {
    return Ref<U>(std::dynamic_pointer_cast<U>(ref.AsShared()));
}

// Assumed: counted references of page values.
// Checked down-cast that insists: a null reference stays null, an object that is not a U
// raises ClassCastException ("Bad cast.").
template <typename U, typename T>
Ref<U> CheckedCast(const Ref<T>& ref) {
    if (ref.IsNull()) return Ref<U>();
    Ref<U> cast = DynamicCast<U>(ref);
    if (cast.IsNull()) throw ClassCastException("Bad cast.");
    return cast;
}

}  // namespace GS
