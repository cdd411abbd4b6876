/*
 * Finds a named section in a 64-bit ELF module, parses the JSON resource description it holds with
 * rapidjson, and registers the result as a resource module. ModuleFile serves bounded reads, so
 * every header, section-header and section read is checked against the file size and throws
 * instead of returning short or garbage data. Small typed accessors throw a "malformed resources"
 * error naming the key at fault, so parsing either yields a complete RSModuleData or throws.
 * Resources can come from a module's section or from a plain JSON file; both paths end in the same
 * parse and registration.
 */
#include "Host/detail/ModuleResources.hpp"

#include <elf.h>
#include <rapidjson/document.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace vhost {

namespace {

// ---- The module file ------------------------------------------------------------------------

class ModuleFile {
public:
    // The size is taken once by seeking to the end, and Read checks every range against this
    // cached value.
    explicit ModuleFile(const std::string& path) : path_(path), in_(path, std::ios::binary) {
        if (!in_) throw std::runtime_error("cannot open " + path);
        in_.seekg(0, std::ios::end);
        size_ = static_cast<std::uint64_t>(in_.tellg());
    }

    // `size` bytes at `offset`; a range outside the file is a broken module, never a huge read.
    std::string Read(std::uint64_t offset, std::uint64_t size) {
        // Written as size > size_ - offset rather than offset + size > size_ so huge values cannot
        // wrap: with size_ 100, offset 90 and size 2^64-1 the sum would overflow, but 2^64-1 > 10
        // still rejects it; offset is tested first so the subtraction cannot underflow.
        if (offset > size_ || size > size_ - offset) Broken("a range beyond the end of the file");
        std::string bytes(static_cast<std::size_t>(size), '\0');
        // Each call seeks before reading, so reads may come in any order.
        in_.seekg(static_cast<std::streamoff>(offset));
        if (!in_.read(bytes.data(), static_cast<std::streamsize>(size))) Broken("a short read");
        return bytes;
    }

    template <typename T>
    T ReadAs(std::uint64_t offset) {
        // The bytes are copied into T with memcpy in host byte order, so T must be trivially
        // copyable, as the ELF header structs are.
        const std::string bytes = Read(offset, sizeof(T));
        T value;
        std::memcpy(&value, bytes.data(), sizeof value);
        return value;
    }

    // Every structural error in the module goes through here, so each message names the file path.
    [[noreturn]] void Broken(const std::string& what) const {
        throw std::runtime_error(path_ + " is not a readable 64-bit ELF module: " + what);
    }

private:
    std::string path_;
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

// ---- The resource description ---------------------------------------------------------------

[[noreturn]] void Malformed(const std::string& what) {
    throw std::runtime_error("malformed resources: " + what);
}

const rapidjson::Value& Member(const rapidjson::Value& object, const char* key) {
    // A missing key throws rather than yielding a null value, so callers can use the result
    // directly.
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd()) Malformed(std::string("missing \"") + key + "\"");
    return it->value;
}

std::string Text(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    if (!value.IsString()) Malformed(std::string("\"") + key + "\" is not a string");
    // The length is passed explicitly so embedded NUL characters survive.
    return std::string(value.GetString(), value.GetStringLength());
}

Int32 Integer(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    // IsInt is false for fractions and for values beyond int range, so 3.5 and 3000000000 both
    // throw.
    if (!value.IsInt()) Malformed(std::string("\"") + key + "\" is not a 32-bit integer");
    return value.GetInt();
}

UInt32 Unsigned(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    // IsUint rejects negatives: -1 throws.
    if (!value.IsUint()) Malformed(std::string("\"") + key + "\" is not an unsigned integer");
    return value.GetUint();
}

const rapidjson::Value& Objects(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value& value = Member(object, key);
    if (!value.IsArray()) Malformed(std::string("\"") + key + "\" is not an array");
    // Every element is checked up front, so callers can read members without checking types per
    // element; an empty array is accepted.
    for (const auto& element : value.GetArray())
        if (!element.IsObject()) Malformed(std::string("\"") + key + "\" holds a non-object");
    return value;
}

RSStringList ReadStringList(const rapidjson::Value& object) {
    RSStringList list;
    // Items keep their array order; an empty items array gives an empty list.
    list.id = Integer(object, "id");
    const rapidjson::Value& items = Member(object, "items");
    if (!items.IsArray()) Malformed("string list items are not an array");
    for (const auto& item : items.GetArray()) {
        if (!item.IsString()) Malformed("a string list item is not a string");
        list.items.emplace_back(item.GetString(), item.GetStringLength());
    }
    return list;
}

RSDialogDescription ReadDialog(const rapidjson::Value& object) {
    RSDialogDescription dialog;
    // Every dialog field and every item field is required; one missing or wrongly typed field
    // fails the whole description.
    dialog.id = Integer(object, "id");
    dialog.title = Text(object, "title");
    dialog.width = Integer(object, "width");
    dialog.height = Integer(object, "height");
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

// Returns nullopt only when no section carries the resource name; a file that is not a readable
// 64-bit ELF throws.
std::optional<std::string> ReadResourceSection(const std::string& modulePath) {
    ModuleFile file(modulePath);
    const auto header = file.ReadAs<Elf64_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        file.Broken("no 64-bit ELF header");
    // A different entry size would make the fixed-stride reads below misaligned.
    if (header.e_shentsize != sizeof(Elf64_Shdr)) file.Broken("unknown section header size");
    // Also rejects e_shnum 0, since index 0 >= 0.
    if (header.e_shstrndx >= header.e_shnum) file.Broken("no section name table");

    const auto section = [&](std::uint64_t index) {
        // A header table lying outside the file throws through Read's range check.
        return file.ReadAs<Elf64_Shdr>(header.e_shoff + index * sizeof(Elf64_Shdr));
    };
    const Elf64_Shdr nameTable = section(header.e_shstrndx);
    const std::string names = file.Read(nameTable.sh_offset, nameTable.sh_size);
    for (std::uint64_t index = 0; index < header.e_shnum; ++index) {
        const Elf64_Shdr candidate = section(index);
        // A name offset beyond the name table skips that section rather than failing.
        if (candidate.sh_name >= names.size()) continue;
        // The view ends at the first NUL, and c_str guarantees one after the last byte, so a name
        // never reads past the table.
        if (std::string_view(names.c_str() + candidate.sh_name) != ResourceSectionName) continue;
        // A SHT_NOBITS section occupies no bytes in the file, so its offset and size describe no
        // content to read.
        if (candidate.sh_type == SHT_NOBITS) file.Broken("the resource section holds no bytes");
        // The first section with the name wins; later ones are ignored.
        return file.Read(candidate.sh_offset, candidate.sh_size);
    }
    return std::nullopt;
}

RSModuleData ParseResourceDescription(std::string_view text) {
    rapidjson::Document document;
    // The explicit length means the text need not be NUL-terminated.
    document.Parse(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) Malformed("not a JSON object");

    RSModuleData data;
    data.name = Text(document, "module");
    if (data.name.empty()) Malformed("the module has no name");
    for (const auto& entry : Objects(document, "identities").GetArray())
        data.identities.push_back(RSModuleIdentity{
            Integer(entry, "id"), Unsigned(entry, "developerId"), Unsigned(entry, "localId")});
    for (const auto& entry : Objects(document, "stringLists").GetArray())
        data.stringLists.push_back(ReadStringList(entry));
    for (const auto& entry : Objects(document, "dialogs").GetArray())
        data.dialogs.push_back(ReadDialog(entry));
    return data;
}

GSResModule LoadModuleResources(const std::string& modulePath) {
    const std::optional<std::string> section = ReadResourceSection(modulePath);
    // A module without the section is not an error and gives InvalidResModule; a broken
    // description in a present section still throws.
    if (!section) return InvalidResModule;
    return RegisterResourceModule(ParseResourceDescription(*section));
}

GSResModule LoadResourceDescriptionFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    // Binary mode and istreambuf_iterator read the whole file byte for byte, without newline
    // translation.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return RegisterResourceModule(ParseResourceDescription(text));
}

}  // namespace vhost
