/*
 * Reads the add-on's resource module description from the JSON text that AddOnResourceText gives
 * and builds RSModuleData for RSRegisterModule. Small readers each fetch one member of a required
 * kind and throw a GS::GeneralException naming the key on any missing member or wrong type. A
 * malformed text therefore stops before RSRegisterModule is reached. The module name is read
 * first, then identities, string lists and dialogs, in that order.
 */
#include "Resources/AddOnResources.hpp"

#include <rapidjson/document.h>

#include <string>

#include "GSRoot/GSException.hpp"

namespace mirlec::resources {

namespace {

// Never returns, so every caller leaves the reader before a bad value is used.
[[noreturn]] void Malformed(const std::string& what) {
    throw GS::GeneralException(GS::UniString("malformed add-on resources: " + what));
}

// Throws only for a missing key; each caller adds its own type check.
const rapidjson::Value& Member(const rapidjson::Value& object, const char* key) {
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) Malformed(std::string("missing \"") + key + "\"");
    return it->value;
}

std::string Text(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    if (!value.IsString()) Malformed(std::string("\"") + key + "\" is not a string");
    return std::string(value.GetString(), value.GetStringLength());
}

Int32 Integer(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    // IsInt rejects non-integers and values outside the signed 32-bit range, so 3000000000 or 1.5
    // is reported rather than cut down.
    if (!value.IsInt()) Malformed(std::string("\"") + key + "\" is not a 32-bit integer");
    return value.GetInt();
}

UInt32 Unsigned(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    // IsUint rejects negative numbers, so a developerId of -1 is reported.
    if (!value.IsUint()) Malformed(std::string("\"") + key + "\" is not an unsigned integer");
    return value.GetUint();
}

// Checks up front that every element is an object, so the element readers can call Member on each
// one without a further type check.
const rapidjson::Value& Objects(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    if (!value.IsArray()) Malformed(std::string("\"") + key + "\" is not an array");
    for (const auto& element : value.GetArray())
        if (!element.IsObject()) Malformed(std::string("\"") + key + "\" holds a non-object");
    return value;
}

RSStringList ReadStringList(const rapidjson::Value& object) {
    RSStringList list;
    list.id = Integer(object, "id");
    const rapidjson::Value& items = Member(object, "items");
    if (!items.IsArray()) Malformed("string list items are not an array");
    for (const auto& item : items.GetArray()) {
        if (!item.IsString()) Malformed("a string list item is not a string");
        // Each item is copied with its length, so an item holding a zero byte is not cut short
        // there. An empty items array gives an empty list.
        list.items.emplace_back(item.GetString(), item.GetStringLength());
    }
    return list;
}

RSDialogDescription ReadDialog(const rapidjson::Value& object) {
    RSDialogDescription dialog;
    dialog.id = Integer(object, "id");
    dialog.title = Text(object, "title");
    dialog.width = Integer(object, "width");
    dialog.height = Integer(object, "height");
    // Each item needs all six members, and one missing or mistyped item rejects the whole resource
    // text.
    for (const auto& entry : Objects(object, "items").GetArray()) {
        RSDialogItem item;
        item.kind = Text(entry, "kind");
        item.x = Integer(entry, "x");
        item.y = Integer(entry, "y");
        item.width = Integer(entry, "width");
        item.height = Integer(entry, "height");
        item.text = Text(entry, "text");
        dialog.items.push_back(std::move(item));
    }
    return dialog;
}

}  // namespace

RSModuleData AddOnResourceData() {
    rapidjson::Document document;
    document.Parse(AddOnResourceText());
    // A parse error and a top level that is not an object are reported the same way.
    if (document.HasParseError() || !document.IsObject()) Malformed("not a JSON object");

    RSModuleData data;
    data.name = Text(document, "module");
    for (const auto& entry : Objects(document, "identities").GetArray())
        data.identities.push_back(RSModuleIdentity{
            Integer(entry, "id"), Unsigned(entry, "developerId"), Unsigned(entry, "localId")});
    for (const auto& entry : Objects(document, "stringLists").GetArray())
        data.stringLists.push_back(ReadStringList(entry));
    for (const auto& entry : Objects(document, "dialogs").GetArray())
        data.dialogs.push_back(ReadDialog(entry));
    return data;
}

GSResModule RegisterAddOnResources() {
    // Registration happens only after the whole text has been read without error.
    return RSRegisterModule(AddOnResourceData());
}

}  // namespace mirlec::resources
