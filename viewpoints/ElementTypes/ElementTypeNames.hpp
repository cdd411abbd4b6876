#pragma once

#include <map>

#include "ACAPI/Element.hpp"
#include "GSRoot/Array.hpp"
#include "GSRoot/UniString.hpp"

// The element types whose elements a viewpoint lists, each with its plural English name. The key
// set decides which kinds of elements the hidden-component capture asks the host for.
class ElementTypeNames {
public:
    // The table, made on the first call and kept until the add-on is unloaded.
    static const ElementTypeNames* GetInstance();

    // Every type id of the table, ascending.
    GS::Array<API_ElemTypeID> GetTypeIds() const;

    // The name of a type id; the empty text for a type the table does not hold.
    GS::UniString GetName(API_ElemTypeID typeId) const;

private:
    ElementTypeNames();

    std::map<API_ElemTypeID, GS::UniString> names;
};
