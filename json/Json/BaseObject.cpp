#include "Json/BaseObject.hpp"

#include "GSRoot/GSException.hpp"
#include "Json/ValueWriter.hpp"

namespace Mirlec::Json {

void BaseObject::StreamTo(TextWriter& writer, bool writeUnset) const {
    rapidjson::Document scratch(rapidjson::kObjectType);
    Write(scratch, scratch.GetAllocator(), writeUnset);
    const rapidjson::Value& members = scratch;
    for (auto it = members.MemberBegin(); it != members.MemberEnd(); ++it) {
        writer.Key(it->name.GetString(), it->name.GetStringLength());
        // A hand-written Write that puts a value JSON cannot express (NaN) gets an error, not
        // half a JSON text.
        detail::ValueWriter values(writer);
        if (!it->value.Accept(values)) {
            throw GS::GeneralException("a record holds a value that JSON cannot express");
        }
    }
}

}  // namespace Mirlec::Json
