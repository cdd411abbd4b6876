#pragma once

#include <string>
#include <utility>
#include <vector>

namespace KR_DTO {

// A named member holding a list of records.
template <typename Element>
class ArrayProperty {
public:
    explicit ArrayProperty(std::string name) : name(std::move(name)) {}

    const std::vector<Element>& GetItems() const { return items; }
    const std::string& GetName() const { return name; }

private:
    std::vector<Element> items;
    std::string name;
};

}  // namespace KR_DTO
