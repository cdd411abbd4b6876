/*
 * Holds material attributes in a list whose positions are their indices, starting with two
 * built-in materials.
 */
#include "Host/detail/Materials.hpp"

#include <cstring>

namespace vhost {

namespace {

API_Attribute Material(const char* name, double red, double green, double blue, Int16 transp) {
    API_Attribute attribute{};
    attribute.header.typeID = API_MaterialID;
    // The attribute is zero-initialized and at most size−1 bytes are copied, so the name always
    // ends in a zero byte and long names are cut short.
    std::strncpy(attribute.header.name, name, sizeof attribute.header.name - 1);
    attribute.material.ambientPc = 80;
    attribute.material.diffusePc = 70;
    attribute.material.transpPc = transp;
    attribute.material.surfaceRGB = {red, green, blue};
    return attribute;
}

}  // namespace

Materials::Materials() {
    Add(Material("Generic", 0.8, 0.8, 0.8, 0));
    // Generic gets index 0 and Glass index 1, with 70 percent transparency.
    Add(Material("Glass", 0.6, 0.8, 0.9, 70));
}

const API_Attribute* Materials::Find(API_AttributeIndex index) const {
    // Indices are positions, so a negative or past-the-end index answers null.
    if (index < 0 || static_cast<std::size_t>(index) >= materials_.size()) return nullptr;
    return &materials_[static_cast<std::size_t>(index)];
}

API_AttributeIndex Materials::Add(API_Attribute material) {
    material.header.typeID = API_MaterialID;
    // Any index the caller set is overwritten with the next position.
    material.header.index = static_cast<API_AttributeIndex>(materials_.size());
    materials_.push_back(material);
    return material.header.index;
}

}  // namespace vhost
