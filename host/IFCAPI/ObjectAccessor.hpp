#pragma once

#include <set>
#include <utility>
#include <variant>

#include "ACAPI/APIGuid.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/Token.hpp"
#include "GSRoot/Definitions.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/UniString.hpp"

// The host's IFC identities of elements. Every element has a stable IFC GlobalId: 22 characters
// of the IFC base-64 alphabet ("0-9A-Za-z_$"), derived from its GUID unless the project gave it
// another; the reverse lookup finds the elements carrying a GlobalId.
namespace IFCAPI {

// The answer of an IFC call: a value or an error code.
template <typename T>
class Result {
public:
    Result(T value) : content_(std::move(value)) {}  // NOLINT: a value converts to its result
    static Result Error(GSErrCode code) { return Result(ErrorTag{code}); }

    // Assumed: IFC global identifiers.
    bool IsOk() const { return std::holds_alternative<T>(content_); }
    bool IsErr() const { return !IsOk(); }
    // The value; throws GS::IllegalArgumentException for an error result.
    const T& Unwrap() const {
        if (!IsOk()) throw GS::IllegalArgumentException("IFCAPI::Result holds an error");
        return std::get<T>(content_);
    }
    // The error code; NoError for a value.
    GSErrCode UnwrapErr() const { return IsOk() ? NoError : std::get<ErrorTag>(content_).code; }

private:
    struct ErrorTag {
        GSErrCode code;
    };
    explicit Result(ErrorTag error) : content_(error) {}
    std::variant<T, ErrorTag> content_;
};

// An IFC object of the project as the accessor names it.
class ObjectID {
public:
    ObjectID() = default;
    explicit ObjectID(const API_Guid& element) : element_(element) {}
    const API_Guid& GetElement() const { return element_; }
    bool operator==(const ObjectID& other) const { return element_ == other.element_; }
    bool operator<(const ObjectID& other) const {
        return APIGuid2GSGuid(element_) < APIGuid2GSGuid(other.element_);
    }

private:
    API_Guid element_{};
};

using IfcGloballyUniqueId = GS::UniString;

// The IFC accessor of one add-on, given by its token (ACAPI_GetToken). An accessor made for a
// token the host did not hand out answers APIERR_BADPARS to everything. Every call runs on the
// main thread and can be made to fail by vhost::InjectFailure under
// "IFCAPI::ObjectAccessor::<function>".
class ObjectAccessor {
public:
    static ObjectAccessor GetObjectAccessor(const API_Token& token);

    // The IFC object of the element the header names (its guid). APIERR_BADID for an unknown
    // element.
    Result<ObjectID> CreateElementObjectID(const API_Elem_Head& elemHead) const;
    // The object's GlobalId. APIERR_BADID when the object's element no longer exists.
    Result<IfcGloballyUniqueId> GetGlobalId(const ObjectID& objectId) const;
    // Every object whose element carries the GlobalId (compared exactly); an empty set when none.
    Result<std::set<ObjectID>> FindElementsByGlobalId(const IfcGloballyUniqueId& globalId) const;
    // The element behind the object. APIERR_BADID when it no longer exists.
    Result<API_Guid> GetAPIElementID(const ObjectID& objectId) const;

private:
    explicit ObjectAccessor(const API_Token& token) : token_(token) {}
    API_Token token_{};
};

}  // namespace IFCAPI
