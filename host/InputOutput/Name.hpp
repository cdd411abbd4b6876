#pragma once

#include "GSRoot/UniString.hpp"

namespace IO {

// One local name: a file or folder name without separators.
class Name {
public:
    Name() = default;
    explicit Name(const GS::UniString& name) : name_(name) {}

    const GS::UniString& ToString() const { return name_; }
    GS::UniString GetExtension() const;
    bool IsEmpty() const { return name_.IsEmpty(); }
    bool operator==(const Name& other) const { return name_ == other.name_; }

private:
    GS::UniString name_;
};

}  // namespace IO
