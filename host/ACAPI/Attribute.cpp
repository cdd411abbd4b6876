/*
 * Serves the attribute calls from the model's material list and accepts only API_MaterialID, with
 * no other attribute type. Each call first passes vhost::EnterOperation under its own name and
 * returns any error from it unchanged. Create checks the name, the value ranges and
 * case-insensitive uniqueness, then records an undo change, and only then adds the material. So a
 * rejected record leaves both the list and the undo log as they were.
 */
#include "ACAPI/Attribute.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/UniString.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/UndoLog.hpp"

namespace {

vhost::Materials& TheMaterials() {
    return vhost::Host::Current()->GetModel().GetMaterials();
}

std::string NameOf(const API_Attr_Head& head) {
    // strnlen stops at the array's end, so a name with no NUL in its 256 bytes yields 256
    // characters rather than running past the array.
    return std::string(head.name, strnlen(head.name, sizeof head.name));
}

bool ValidColour(const API_RGBColor& c) {
    for (double v : {c.f_red, c.f_green, c.f_blue}) {
        // The test is a negated range check, so a NaN component fails as well, because every
        // comparison with NaN is false.
        if (!(v >= 0.0 && v <= 1.0)) return false;
    }
    return true;
}

bool ValidMaterial(const API_MaterialType& m) {
    for (Int16 v : {m.ambientPc, m.diffusePc, m.specularPc, m.transpPc, m.shine, m.transpAtt,
                    m.emissionAtt}) {
        // Each of the seven fields must lie in 0 to 100 inclusive; for example, shine 101 or
        // transpPc -1 rejects the record. mtype, ifill and fillCol are not checked.
        if (v < 0 || v > 100) return false;
    }
    return ValidColour(m.surfaceRGB) && ValidColour(m.specularRGB) && ValidColour(m.emissionRGB);
}

}  // namespace

GSErrCode ACAPI_Attribute_GetNum(API_AttrTypeID typeID, UInt32* count) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Attribute_GetNum")) return err;
    if (count == nullptr || typeID != API_MaterialID) return APIERR_BADPARS;
    *count = static_cast<UInt32>(TheMaterials().All().size());
    return NoError;
}

GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Attribute_Get")) return err;
    if (attribute == nullptr || attribute->header.typeID != API_MaterialID) return APIERR_BADPARS;
    const API_Attribute* found = TheMaterials().Find(attribute->header.index);
    if (found == nullptr) return APIERR_BADINDEX;
    *attribute = *found;
    return NoError;
}

GSErrCode ACAPI_Attribute_Create(API_Attribute* attribute) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_Attribute_Create")) return err;
    if (attribute == nullptr || attribute->header.typeID != API_MaterialID) return APIERR_BADPARS;
    const std::string name = NameOf(attribute->header);
    // The size reaches 256 only when the array holds no NUL; the name is empty when the first byte
    // is NUL.
    if (name.empty() || name.size() >= sizeof attribute->header.name) return APIERR_BADNAME;
    if (!ValidMaterial(attribute->material)) return APIERR_BADPARS;
    // A linear scan compares names as UTF-8 UniStrings ignoring case, so "Brick" collides with an
    // existing "BRICK".
    for (const API_Attribute& existing : TheMaterials().All()) {
        if (GS::UniString(NameOf(existing.header), CC_UTF8)
                .IsEqual(GS::UniString(name, CC_UTF8), GS::CaseInsensitive)) {
            return APIERR_ATTREXIST;
        }
    }
    // The undo change must succeed before anything is added; on failure its error is returned and
    // the list is unchanged.
    if (const GSErrCode err =
            vhost::Host::Current()->GetModel().Undo().Change("ACAPI_Attribute_Create")) {
        return err;
    }
    // The index Add answers is written back into the caller's record.
    attribute->header.index = TheMaterials().Add(*attribute);
    return NoError;
}
