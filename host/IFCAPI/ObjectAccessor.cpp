/*
 * Answers add-on questions about the IFC identity of model elements. Each public call first passes
 * Enter, which runs the host's operation gate and then compares the accessor's stored token with
 * the current add-on's token, so an accessor is built without any check and a wrong token only
 * shows when it is used. After the gate each call reads the current host's model, looking elements
 * up by GUID converted from the API form; a missing element answers APIERR_BADID.
 */
#include "IFCAPI/ObjectAccessor.hpp"

#include "ACAPI/APIErrors.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/Model.hpp"

namespace IFCAPI {

namespace {

// The gate of every accessor call: the host's, then the token.
GSErrCode Enter(const char* operation, const API_Token& token) {
    // The host's gate comes first, so its failure is answered before a wrong token is.
    if (const GSErrCode err = vhost::EnterOperation(operation)) return err;
    if (vhost::Host::Current()->AddOn().GetToken() != token) return APIERR_BADPARS;
    return NoError;
}

const vhost::Element* FindElement(const API_Guid& guid) {
    return vhost::Host::Current()->GetModel().FindElement(APIGuid2GSGuid(guid));
}

}  // namespace

ObjectAccessor ObjectAccessor::GetObjectAccessor(const API_Token& token) {
    return ObjectAccessor(token);
}

Result<ObjectID> ObjectAccessor::CreateElementObjectID(const API_Elem_Head& elemHead) const {
    if (const GSErrCode err = Enter("IFCAPI::ObjectAccessor::CreateElementObjectID", token_)) {
        return Result<ObjectID>::Error(err);
    }
    if (FindElement(elemHead.guid) == nullptr) return Result<ObjectID>::Error(APIERR_BADID);
    return ObjectID(elemHead.guid);
}

Result<IfcGloballyUniqueId> ObjectAccessor::GetGlobalId(const ObjectID& objectId) const {
    if (const GSErrCode err = Enter("IFCAPI::ObjectAccessor::GetGlobalId", token_)) {
        return Result<IfcGloballyUniqueId>::Error(err);
    }
    const vhost::Element* element = FindElement(objectId.GetElement());
    if (element == nullptr) return Result<IfcGloballyUniqueId>::Error(APIERR_BADID);
    return element->ifcGlobalId.ToUniString();
}

Result<std::set<ObjectID>> ObjectAccessor::FindElementsByGlobalId(
    const IfcGloballyUniqueId& globalId) const {
    if (const GSErrCode err = Enter("IFCAPI::ObjectAccessor::FindElementsByGlobalId", token_)) {
        return Result<std::set<ObjectID>>::Error(err);
    }
    // Ordered by ObjectID's GUID comparison, so a GUID listed more than once is kept once and the
    // objects come back in GUID order.
    std::set<ObjectID> found;
    for (const GS::Guid& guid :
         vhost::Host::Current()->GetModel().ElementsWithIfcGlobalId(globalId)) {
        found.insert(ObjectID(GSGuid2APIGuid(guid)));
    }
    return found;
}

Result<API_Guid> ObjectAccessor::GetAPIElementID(const ObjectID& objectId) const {
    if (const GSErrCode err = Enter("IFCAPI::ObjectAccessor::GetAPIElementID", token_)) {
        return Result<API_Guid>::Error(err);
    }
    if (FindElement(objectId.GetElement()) == nullptr) return Result<API_Guid>::Error(APIERR_BADID);
    return objectId.GetElement();
}

}  // namespace IFCAPI
