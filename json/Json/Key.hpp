#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "GSRoot/UniString.hpp"

namespace Mirlec::Json {

// The JSON member name of a record member, as UTF-8.
//
// Records name their members with string literals, which live as long as the program; such a key
// is referenced, never copied, so constructing and copying a record costs no key allocations.
// Any other key text (a GS::UniString) is copied once and shared by the copies of the key.
class Key {
public:
    template <std::size_t N>
    Key(const char (&literal)[N]) noexcept : view_(literal) {}
    Key(const GS::UniString& text)
        : owned_(std::make_shared<const std::string>(text.ToUtf8())), view_(*owned_) {}

    std::string_view View() const noexcept { return view_; }
    // True when the key refers to a string literal (which a JSON document may reference).
    bool IsLiteral() const noexcept { return owned_ == nullptr; }
    GS::UniString ToUniString() const { return GS::UniString(view_); }

    bool operator==(const Key& other) const noexcept { return view_ == other.view_; }

private:
    std::shared_ptr<const std::string> owned_;
    std::string_view view_;
};

}  // namespace Mirlec::Json
