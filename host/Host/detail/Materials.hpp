#pragma once

#include <vector>

#include "ACAPI/Attribute.hpp"

namespace vhost {

// The project's material attributes, numbered from 0 in creation order. At start: 0 "Generic",
// 1 "Glass". Main thread only.
class Materials {
public:
    Materials();

    const std::vector<API_Attribute>& All() const { return materials_; }
    const API_Attribute* Find(API_AttributeIndex index) const;
    // Adds the material and answers its index (the record's index is ignored). Checks are the
    // caller's (ACAPI_Attribute_Create).
    API_AttributeIndex Add(API_Attribute material);

private:
    std::vector<API_Attribute> materials_;
};

}  // namespace vhost
