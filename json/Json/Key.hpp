#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "GSRoot/UniString.hpp"

namespace Mirlec::Json {

// The JSON member name of a record member, as NUL-terminated UTF-8 that lives as long as the
// program: records name their members with string literals, which are referenced, never copied,
// so the text of a key exists once however many records hold it. A key made at run time (from a
// GS::UniString) is copied once per distinct text into the process-wide KeyTable, which lives
// until the add-on is unloaded (ReleaseSingletons).
//
// A key is one pointer; the members keep their has-value flag in its top bit (KeyWord), so a
// member costs its value and one word.
class Key {
public:
    template <std::size_t N>
    Key(const char (&literal)[N]) noexcept : text_(literal) {}
    Key(const GS::UniString& text) : text_(Intern(text.ToUtf8())) {}

    // A key from the text of another key (KeyWord, View().data()).
    static Key FromStatic(const char* text) noexcept { return Key(text, 0); }

    const char* CStr() const noexcept { return text_; }
    std::string_view View() const noexcept { return std::string_view(text_); }
    GS::UniString ToUniString() const { return GS::UniString(text_, CC_UTF8); }

    bool operator==(const Key& other) const noexcept { return View() == other.View(); }

private:
    Key(const char* text, int) noexcept : text_(text) {}
    static const char* Intern(const std::string& text);

    const char* text_;
};

// A key's text and one flag in a single word. User-space addresses on the 64-bit platforms the
// add-on runs on never have the top bit set, so it carries the flag.
class KeyWord {
public:
    static_assert(sizeof(std::uintptr_t) == 8,
                  "KeyWord keeps its flag in the top bit of a pointer");

    explicit KeyWord(const Key& key) noexcept
        : bits_(reinterpret_cast<std::uintptr_t>(key.CStr())) {}

    Key GetKey() const noexcept { return Key::FromStatic(Text()); }
    const char* Text() const noexcept { return reinterpret_cast<const char*>(bits_ & ~FlagBit); }
    bool Flag() const noexcept { return (bits_ & FlagBit) != 0; }
    void SetFlag(bool flag) noexcept { bits_ = flag ? (bits_ | FlagBit) : (bits_ & ~FlagBit); }

private:
    static constexpr std::uintptr_t FlagBit = std::uintptr_t{1} << 63;
    std::uintptr_t bits_;
};

}  // namespace Mirlec::Json
