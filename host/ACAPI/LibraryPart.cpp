/*
 * Implements the library part calls on the model's LibraryStore: searching parts, building a part
 * section by section, and turning additional parameters into and out of a tab-separated parameter
 * section. It also saves a part as a file and converts between UniString and 0-terminated UTF-16.
 * Building follows a fixed order held in the store's openPart and openSection fields.
 * ACAPI_LibraryPart_Create opens a part, and sections are added either whole with AddSection or by
 * NewSection, any number of WriteSection calls and EndSection. ACAPI_LibraryPart_Save closes the
 * part, and calls made out of that order answer APIERR_GENERAL. Every ACAPI_ call except
 * ACAPI_DisposeAddParHdl passes through vhost::EnterOperation first.
 */
#include "ACAPI/LibraryPart.hpp"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "GSRoot/Guid.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/LibraryStore.hpp"
#include "Host/detail/Model.hpp"

namespace {

// Resolves the store through Host::Current on every call, so it always follows whichever model is
// current at that moment.
vhost::LibraryStore& TheLibrary() {
    return vhost::Host::Current()->GetModel().Library();
}

// strnlen bounds the scan, so a buffer without a 0 byte yields all capacity characters instead of
// reading past the buffer.
std::string CText(const char* text, std::size_t capacity) {
    return std::string(text, strnlen(text, capacity));
}

// capacity must be at least 1. Longer text is cut to capacity - 1 bytes and is always terminated,
// so "abcdef" into 4 bytes gives "abc".
void CopyCText(const std::string& text, char* target, std::size_t capacity) {
    const std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// Packed like Script3DType in ElementRecord.cpp; GetParams looks the parameter section up by this
// type.
constexpr API_LibPartSectionType ParamSectionType = 'D' << 24 | 'R' << 16 | 'A' << 8 | 'P';

// Reads the top byte first, so the character that was shifted left by 24 comes out first in the
// saved section header.
std::string TypeText(API_LibPartSectionType type) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((type >> shift) & 0xFF);
    return text;
}

// The stand-in's parameter section: one line per value, fields separated by tabs:
//   "A\t<a>", "B\t<b>", "P\t<type>\t<name>\t<value>\t<text>", "D\t<fixSize>\t<autoHotspot>".
struct ParamSection {
    // Parsed text must supply a and b. params keeps the order of the P lines, and details stay at
    // both flags off when no D line is present.
    double a = 0.0;
    double b = 0.0;
    std::vector<API_AddParType> params;
    API_LibPartDetails details{};
};

// Seventeen significant digits let every finite double survive Format and then Parse unchanged:
// 0.1 is written as 0.10000000000000001, while 0.5 stays 0.5.
std::string Number(double v) {
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

// Lines come in a fixed order (A, B, the P lines, then D), each ending in a newline. For example,
// a = 1 and b = 0.5 with no parameters give "A\t1\nB\t0.5\nD\t0\t0\n".
std::string Format(const ParamSection& section) {
    std::string text = "A\t" + Number(section.a) + "\nB\t" + Number(section.b) + "\n";
    for (const API_AddParType& p : section.params) {
        text += "P\t" + std::to_string(p.typeID) + "\t" + CText(p.name, sizeof p.name) + "\t" +
                Number(p.value) + "\t" + CText(p.text, sizeof p.text) + "\n";
    }
    text += "D\t" + std::to_string(section.details.fixSize ? 1 : 0) + "\t" +
            std::to_string(section.details.autoHotspot ? 1 : 0) + "\n";
    return text;
}

// Every line must have one of the four shapes with exactly its field count. Any other line,
// including an empty one, or a number that std::stod or std::stoi rejects makes the whole parse
// fail. A and B must each appear; a repeated A or B overwrites the earlier value, and P lines
// accumulate in order.
bool Parse(const std::string& text, ParamSection* section) {
    std::istringstream in(text);
    std::string line;
    bool hasA = false;
    bool hasB = false;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        // The text after the last tab always becomes a field, so a line with n tabs has n + 1
        // fields and fields[0] below always exists.
        fields.push_back(line.substr(start));
        try {
            if (fields[0] == "A" && fields.size() == 2) {
                section->a = std::stod(fields[1]);
                hasA = true;
            } else if (fields[0] == "B" && fields.size() == 2) {
                section->b = std::stod(fields[1]);
                hasB = true;
            } else if (fields[0] == "P" && fields.size() == 5) {
                API_AddParType p{};
                p.typeID = std::stoi(fields[1]);
                CopyCText(fields[2], p.name, sizeof p.name);
                p.value = std::stod(fields[3]);
                CopyCText(fields[4], p.text, sizeof p.text);
                section->params.push_back(p);
            } else if (fields[0] == "D" && fields.size() == 3) {
                section->details.fixSize = fields[1] == "1";
                section->details.autoHotspot = fields[2] == "1";
            } else {
                return false;
            }
        } catch (const std::exception&) {
            return false;
        }
    }
    return hasA && hasB;
}

// An empty list still gets a zero-size cleared handle, so a null result means only that the
// allocation failed.
GSHandle ParamsToHandle(const std::vector<API_AddParType>& params) {
    GSHandle handle = BMAllocateHandle(static_cast<GSSize>(params.size() * sizeof(API_AddParType)),
                                       ALLOCATE_CLEAR, 0);
    if (handle != nullptr && !params.empty()) {
        std::memcpy(*handle, params.data(), params.size() * sizeof(API_AddParType));
    }
    return handle;
}

// True only when a 0 byte lies inside the buffer; a buffer used up to its last byte fails.
bool FitsAsCText(const char* text, std::size_t capacity) {
    return strnlen(text, capacity) < capacity;
}

// Code points above U+FFFF become a surrogate pair. For U+1F600, subtracting 0x10000 gives 0xF600,
// so the units are 0xD83D and then 0xDE00.
void AppendUtf16(char32_t code, std::u16string* out) {
    if (code < 0x10000) {
        out->push_back(static_cast<char16_t>(code));
    } else {
        code -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    }
}

}  // namespace

// capacity counts UTF-16 units including the terminator, and the result is cut only between whole
// characters. With capacity 3, "a" followed by U+1F600 gives just "a", because the pair's two
// units would leave no room for the 0.
void APIUniStringToUTF16(const GS::UniString& text, char16_t* target, USize capacity) {
    if (target == nullptr || capacity == 0) return;
    const std::string& utf8 = text.ToUtf8();
    std::u16string result;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte fixes the sequence length: below 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, anything else four. The mask keeps the lead byte's payload bits, 0x1F, 0x0F or
        // 0x07.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        std::u16string unit;
        AppendUtf16(code, &unit);
        if (result.size() + unit.size() > capacity - 1) break;
        result += unit;
        i += static_cast<std::size_t>(length);
    }
    std::memcpy(target, result.data(), result.size() * sizeof(char16_t));
    target[result.size()] = u'\0';
}

// A null pointer gives an empty string. A high surrogate followed by a low one is joined into one
// code point first; every other unit is encoded on its own as one to four UTF-8 bytes.
GS::UniString APIUTF16ToUniString(const char16_t* text) {
    std::string utf8;
    for (std::size_t i = 0; text != nullptr && text[i] != 0; ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return GS::UniString(utf8, CC_UTF8);
}

// There are two ways to match, and the first hit in the store's order wins. A non-empty ownUnID
// matches on that alone. Otherwise typeID (0 for any), the name under the chosen case rule and,
// with matchParent, parentUnID must all agree.
GSErrCode ACAPI_LibraryPart_Search(API_LibPart* libPart, bool ignoreCase, bool matchParent) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_Search")) return err;
    if (libPart == nullptr || !FitsAsCText(libPart->ownUnID, sizeof libPart->ownUnID) ||
        !FitsAsCText(libPart->parentUnID, sizeof libPart->parentUnID)) {
        return APIERR_BADPARS;
    }
    const std::string ownUnID = CText(libPart->ownUnID, sizeof libPart->ownUnID);
    const std::string parent = CText(libPart->parentUnID, sizeof libPart->parentUnID);
    const GS::UniString name = APIUTF16ToUniString(libPart->docu_UName);
    for (const vhost::LibraryPartRecord& part : TheLibrary().Parts()) {
        if (!ownUnID.empty()) {
            if (part.ownUnID != ownUnID) continue;
        } else {
            if (libPart->typeID != 0 && part.type != libPart->typeID) continue;
            if (!part.name.IsEqual(name, ignoreCase ? GS::CaseInsensitive : GS::CaseSensitive)) {
                continue;
            }
            if (matchParent && part.parentUnID != parent) continue;
        }
        // On a match the record's index, type, ids and flags are overwritten. location becomes a
        // newly allocated copy of the part's folder, or null for a part without one. When no part
        // matches, nothing is written and the call answers APIERR_BADNAME.
        libPart->index = part.index;
        libPart->typeID = part.type;
        CopyCText(part.ownUnID, libPart->ownUnID, sizeof libPart->ownUnID);
        CopyCText(part.parentUnID, libPart->parentUnID, sizeof libPart->parentUnID);
        libPart->isTemplate = part.isTemplate;
        libPart->isPlaceable = part.isPlaceable;
        libPart->location = part.folder ? new IO::Location(*part.folder) : nullptr;
        return NoError;
    }
    return APIERR_BADNAME;
}

// The checks, the single-open-part rule and the duplicate test all come before Undo().Change, so a
// refused call changes nothing.
GSErrCode ACAPI_LibraryPart_Create(API_LibPart* libPart) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_Create")) return err;
    if (libPart == nullptr || libPart->typeID == 0 ||
        !FitsAsCText(libPart->parentUnID, sizeof libPart->parentUnID)) {
        return APIERR_BADPARS;
    }
    const GS::UniString name = APIUTF16ToUniString(libPart->docu_UName);
    if (name.IsEmpty()) return APIERR_BADPARS;
    // The name becomes a file name in the part's folder.
    const std::string& nameText = name.ToUtf8();
    // The name must not be "." or "..", and must not hold '/', '\\' or a 0 byte. The explicit
    // length 3 keeps the 0 byte in the search set, where a plain literal would end before it.
    if (nameText == "." || nameText == ".." ||
        nameText.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return APIERR_BADNAME;
    }
    vhost::LibraryStore& library = TheLibrary();
    // A part still open from an earlier Create without a Save blocks every new one.
    if (library.openPart != 0) return APIERR_GENERAL;
    std::optional<IO::Location> folder;
    if (libPart->location != nullptr && !libPart->location->IsEmpty()) folder = *libPart->location;
    vhost::LibraryPartRecord* existing = nullptr;
    // A duplicate is the same name, ignoring case, in the same folder, and no folder counts as
    // equal to no folder. When several parts match, the last one in the list is taken.
    for (vhost::LibraryPartRecord& part : library.MutableParts()) {
        if (part.name.IsEqual(name, GS::CaseInsensitive) && part.folder == folder) {
            existing = &part;
        }
    }
    // With overwrite mode on, the existing record is replaced whole: it keeps its index but gets
    // new ids and an empty section list.
    if (existing != nullptr && !library.overwrite) return APIERR_LIBPARTEXISTS;
    if (const GSErrCode err =
            vhost::Host::Current()->GetModel().Undo().Change("ACAPI_LibraryPart_Create")) {
        return err;
    }
    vhost::LibraryPartRecord part;
    // A new part takes nextIndex, which then advances for the next part.
    part.index = existing != nullptr ? existing->index : library.nextIndex++;
    part.type = libPart->typeID;
    part.name = name;
    part.parentUnID = CText(libPart->parentUnID, sizeof libPart->parentUnID);
    // A fresh ownUnID is made on every Create, even when a part is overwritten: two new guids,
    // each in braces, joined by '-'.
    part.ownUnID = "{" + GS::Guid::Generate().ToUniString().ToUtf8() + "}-{" +
                   GS::Guid::Generate().ToUniString().ToUtf8() + "}";
    part.isTemplate = libPart->isTemplate;
    part.isPlaceable = libPart->isPlaceable;
    part.folder = folder;
    if (existing != nullptr) {
        *existing = part;
    } else {
        library.MutableParts().push_back(part);
    }
    // The part stays open for sections until ACAPI_LibraryPart_Save, and it starts with no section
    // open.
    library.openPart = part.index;
    library.openSection.reset();
    libPart->index = part.index;
    CopyCText(part.ownUnID, libPart->ownUnID, sizeof libPart->ownUnID);
    return NoError;
}

// Allowed only while a part is open and no other section is. The section starts empty and is
// attached to the part only by EndSection.
GSErrCode ACAPI_LibraryPart_NewSection(const API_LibPartSection* section) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_NewSection")) return err;
    if (section == nullptr) return APIERR_BADPARS;
    vhost::LibraryStore& library = TheLibrary();
    if (library.openPart == 0 || library.openSection) return APIERR_GENERAL;
    library.openSection = vhost::LibPartSectionData{section->sectType, section->subIdent, {}};
    return NoError;
}

// Appends to the open section. Zero bytes with null data are accepted and add nothing.
GSErrCode ACAPI_LibraryPart_WriteSection(Int32 nByte, GSConstPtr data) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_WriteSection")) return err;
    if (nByte < 0 || (nByte > 0 && data == nullptr)) return APIERR_BADPARS;
    vhost::LibraryStore& library = TheLibrary();
    if (!library.openSection) return APIERR_GENERAL;
    library.openSection->bytes.append(data == nullptr ? "" : data, static_cast<std::size_t>(nByte));
    return NoError;
}

// Attaches the open section to the open part, so sections keep the order in which they were ended.
// It then closes the section so another one can begin.
GSErrCode ACAPI_LibraryPart_EndSection() {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_EndSection")) return err;
    vhost::LibraryStore& library = TheLibrary();
    vhost::LibraryPartRecord* part = library.Find(library.openPart);
    if (part == nullptr || !library.openSection) return APIERR_GENERAL;
    part->sections.push_back(*library.openSection);
    library.openSection.reset();
    return NoError;
}

// Adds a whole section at once, but only while a part is open and no section is being written. A
// handle takes precedence over a string: the handle's full byte size is copied, a string is copied
// up to its 0 byte, and with neither the section is empty.
GSErrCode ACAPI_LibraryPart_AddSection(const API_LibPartSection* section, GSConstHandle sectionHdl,
                                       GSConstPtr sectionStr) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_AddSection")) return err;
    if (section == nullptr) return APIERR_BADPARS;
    vhost::LibraryStore& library = TheLibrary();
    vhost::LibraryPartRecord* part = library.Find(library.openPart);
    if (part == nullptr || library.openSection) return APIERR_GENERAL;
    vhost::LibPartSectionData data{section->sectType, section->subIdent, {}};
    if (sectionHdl != nullptr) {
        data.bytes.assign(*sectionHdl, static_cast<std::size_t>(BMGetHandleSize(sectionHdl)));
    } else if (sectionStr != nullptr) {
        data.bytes = sectionStr;
    }
    part->sections.push_back(std::move(data));
    return NoError;
}

// a and b must be finite, and the entry count comes from the size of the addPars handle. The
// result is a new handle holding Format's text, which is the same format that Parse and GetParams
// read.
GSErrCode ACAPI_LibraryPart_BuildParamSection(const API_LibPart* libPart, API_AddParType** addPars,
                                              double a, double b, GSHandle* sectionHdl) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_BuildParamSection")) {
        return err;
    }
    if (libPart == nullptr || sectionHdl == nullptr || !std::isfinite(a) || !std::isfinite(b)) {
        return APIERR_BADPARS;
    }
    ParamSection section;
    section.a = a;
    section.b = b;
    if (addPars != nullptr) {
        const auto count = static_cast<std::size_t>(
            BMGetHandleSize(reinterpret_cast<GSConstHandle>(addPars)) / sizeof(API_AddParType));
        for (std::size_t i = 0; i < count; ++i) section.params.push_back((*addPars)[i]);
    }
    const std::string text = Format(section);
    *sectionHdl = nullptr;
    return BMPtrToHandle(text.data(), sectionHdl, static_cast<GSSize>(text.size())) == NoError
               ? NoError
               : APIERR_MEMFULL;
}

// Parses the whole handle, replaces only the details and writes the text back in place. The handle
// is resized to the exact new length with no trailing 0 byte, and the numbers come back in
// Format's 17-digit form. Text that Parse refuses yields APIERR_BADPARS and leaves the handle
// untouched.
GSErrCode ACAPI_LibraryPart_SetParamDetails(const API_LibPart* libPart, GSHandle sectionHdl,
                                            const API_LibPartDetails* details) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_SetParamDetails")) {
        return err;
    }
    if (libPart == nullptr || sectionHdl == nullptr || details == nullptr) return APIERR_BADPARS;
    ParamSection section;
    if (!Parse(std::string(*sectionHdl, static_cast<std::size_t>(BMGetHandleSize(sectionHdl))),
               &section)) {
        return APIERR_BADPARS;
    }
    section.details = *details;
    const std::string text = Format(section);
    if (BMReallocHandle(sectionHdl, static_cast<GSSize>(text.size())) != NoError) {
        return APIERR_MEMFULL;
    }
    std::memcpy(*sectionHdl, text.data(), text.size());
    return NoError;
}

// libPart->index must name the open part, with no section open. The part is closed and marked
// saved before anything is written, so it stays closed even when writing the file fails.
GSErrCode ACAPI_LibraryPart_Save(API_LibPart* libPart) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_Save")) return err;
    if (libPart == nullptr) return APIERR_BADPARS;
    vhost::LibraryStore& library = TheLibrary();
    vhost::LibraryPartRecord* part = library.Find(libPart->index);
    if (part == nullptr || library.openPart != part->index || library.openSection) {
        return APIERR_GENERAL;
    }
    library.openPart = 0;
    part->saved = true;
    // For a part without a folder, only an entry on the Save channel is recorded and no file is
    // written.
    if (!part->folder) {
        vhost::Record(vhost::channel::Save, "library part " + part->name.ToUtf8() + " (no file)");
        return NoError;
    }
    IO::Location file = *part->folder;
    file.AppendToLocal(IO::Name(part->name + ".gsm"));
    std::ofstream out(file.ToStdPath(), std::ios::binary | std::ios::trunc);
    // Each section is written as a header "[<type> <subIdent> <byte count>]", a newline, its bytes
    // and another newline. The count gives the exact length of the bytes that follow, whatever
    // they contain.
    for (const vhost::LibPartSectionData& section : part->sections) {
        out << "[" << TypeText(section.type) << " " << section.subIdent << " "
            << section.bytes.size() << "]\n"
            << section.bytes << "\n";
    }
    out.close();
    // Checked after close, so failures in opening, writing or flushing all surface here as
    // APIERR_GENERAL.
    if (!out) return APIERR_GENERAL;
    vhost::Record(vhost::channel::Save, "library part " + file.ToStdPath().string());
    return NoError;
}

// Needs a parameter section that Parse accepts; a missing or malformed one answers APIERR_GENERAL.
// The outputs are written only once the handle exists, so on any error they stay as given. The new
// handle goes to the caller, who releases it with ACAPI_DisposeAddParHdl.
GSErrCode ACAPI_LibraryPart_GetParams(Int32 libInd, double* a, double* b, Int32* addParNum,
                                      API_AddParType*** addPars) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryPart_GetParams")) return err;
    if (a == nullptr || b == nullptr || addParNum == nullptr || addPars == nullptr) {
        return APIERR_BADPARS;
    }
    const vhost::LibraryPartRecord* part = TheLibrary().Find(libInd);
    if (part == nullptr) return APIERR_BADINDEX;
    const vhost::LibPartSectionData* data = part->FindSection(ParamSectionType);
    ParamSection section;
    if (data == nullptr || !Parse(data->bytes, &section)) return APIERR_GENERAL;
    GSHandle handle = ParamsToHandle(section.params);
    if (handle == nullptr) return APIERR_MEMFULL;
    *a = section.a;
    *b = section.b;
    *addParNum = static_cast<Int32>(section.params.size());
    *addPars = reinterpret_cast<API_AddParType**>(handle);
    return NoError;
}

// No failure is injected here. The handle is passed to BMKillHandle as it is, and the caller's
// pointer is cleared afterwards either way.
GSErrCode ACAPI_DisposeAddParHdl(API_AddParType*** addPars) {
    if (addPars == nullptr) return APIERR_BADPARS;
    auto handle = reinterpret_cast<GSHandle>(*addPars);
    BMKillHandle(&handle);
    *addPars = nullptr;
    return NoError;
}

// Only 0 and 1 are accepted. Mode 1 lets ACAPI_LibraryPart_Create replace a part with the same
// name and folder instead of answering APIERR_LIBPARTEXISTS.
GSErrCode ACAPI_LibraryManagement_OverwriteLibPart(Int32 mode) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryManagement_OverwriteLibPart")) {
        return err;
    }
    if (mode != 0 && mode != 1) return APIERR_BADPARS;
    TheLibrary().overwrite = mode == 1;
    return NoError;
}

// The list is cleared and the index set to -1 before anything else, so with no embedded library
// the caller gets an empty list and -1. Otherwise the embedded library is the only entry, at index
// 0.
GSErrCode ACAPI_LibraryManagement_GetLibraries(GS::Array<API_LibraryInfo>* libraries,
                                               Int32* embeddedLibraryIndex) {
    if (const GSErrCode err = vhost::EnterOperation("ACAPI_LibraryManagement_GetLibraries")) {
        return err;
    }
    if (libraries == nullptr || embeddedLibraryIndex == nullptr) return APIERR_BADPARS;
    libraries->Clear();
    *embeddedLibraryIndex = -1;
    const vhost::LibraryStore& library = TheLibrary();
    if (library.HasEmbeddedLibrary()) {
        API_LibraryInfo info;
        info.location = library.EmbeddedLibraryFolder();
        info.name = "Embedded Library";
        info.libraryType = API_EmbeddedLibrary;
        *embeddedLibraryIndex = static_cast<Int32>(libraries->GetSize());
        libraries->Push(info);
    }
    return NoError;
}
