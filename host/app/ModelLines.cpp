// Lines that build and change the in-memory project: elements and their events, the selection,
// the front window, navigator views, IFC translators.

#include <sstream>

#include "ACAPI/Automation.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/Model.hpp"
#include "detail/Session.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

// element add <type> [as <name>] | delete <ref> | change <ref> [kind] | event <kind> <ref>
bool ElementLine(Session& session, const ScriptLine& line) {
    // The subverb is word 1, and each branch checks its own word count because this verb's table
    // entry sets no bounds.
    const std::vector<std::string>& words = line.words;
    vhost::Model& model = session.GetHost().GetModel();
    if (words.size() >= 3 && words[1] == "add") {
        Int32 type = 0;
        if (!ParseInt(words[2], &type)) return session.Fail("element type must be a number");
        vhost::ElementSpec spec;
        spec.type = type;
        const std::size_t as = FindAs(words, 3);
        // A trailing "as <name>" must follow the type directly: "element add 5 as wall" and
        // "element add 5" pass, while "element add 5 x as wall" fails.
        if (as != 3 && as != words.size()) return session.Fail("element add <type> [as <name>]");
        // The name fixes the element's colour in pictures, the same in every session.
        if (as + 1 < words.size()) spec.name = words[as + 1];
        session.Remember(words, as, model.AddElement(spec));
        return true;
    }
    GS::Guid guid;
    if (words.size() == 3 && words[1] == "delete") {
        if (!session.ResolveGuid(words[2], &guid) || !model.DeleteElement(guid))
            return session.Fail("no such element");
        return true;
    }
    if ((words.size() == 3 || words.size() == 4) && words[1] == "change") {
        Int32 kind = APINotifyElement_Change;
        // Word 3 is optional; without it the change is reported with APINotifyElement_Change.
        if (words.size() == 4 && !ParseInt(words[3], &kind)) return session.Fail("bad event kind");
        // A false result from ChangeElement is reported as an unknown element.
        if (!session.ResolveGuid(words[2], &guid) || !model.ChangeElement(guid, kind)) {
            return session.Fail("no such element");
        }
        return true;
    }
    if (words.size() == 4 && words[1] == "event") {
        // Any event kind, straight to the element observer (as the host would send it).
        Int32 kind = 0;
        if (!ParseInt(words[2], &kind) || !session.ResolveGuid(words[3], &guid)) {
            return session.Fail("element event <kind> <element>");
        }
        API_NotifyElementType event;
        event.notifID = kind;
        event.elemHead.guid = GSGuid2APIGuid(guid);
        // The element need not exist: its type is filled in only when the model finds it, so an
        // event can carry the guid of a deleted element.
        if (const vhost::Element* element = model.FindElement(guid))
            event.elemHead.type = element->type;
        session.GetHost().AddOn().DeliverElementEvent(event);
        return true;
    }
    if (words.size() >= 3 && words[1] == "copy") {
        // The user's copy: same placement and user data, a guid of its own.
        const std::size_t as = FindAs(words, 3);
        // The same placement rule for "as" applies as for add.
        if (!session.ResolveGuid(words[2], &guid) || (as != 3 && as != words.size()))
            return session.Fail("element copy <element> [as <name>]");
        const GS::Guid copy = model.CopyElement(guid);
        // CopyElement returns a null guid when the source element is unknown.
        if (copy.IsNull()) return session.Fail("no such element");
        // The copy also takes the "as" name as its element name.
        if (as + 1 < words.size()) model.FindElement(copy)->name = words[as + 1];
        session.Remember(words, as, copy);
        return true;
    }
    return session.Fail("element add|delete|change|event|copy ...");
}

// select <ref>...
bool Select(Session& session, const ScriptLine& line) {
    vhost::Model& model = session.GetHost().GetModel();
    std::vector<GS::Guid> guids;
    // Every ref is checked before the selection changes, so one bad ref leaves the old selection
    // in place. The new refs then replace the selection rather than adding to it, and a line with
    // no refs, if accepted, clears it.
    for (std::size_t i = 1; i < line.words.size(); ++i) {
        GS::Guid guid;
        if (!session.ResolveGuid(line.words[i], &guid) || model.FindElement(guid) == nullptr) {
            return session.Fail("no such element " + line.words[i]);
        }
        guids.push_back(guid);
    }
    model.ClearSelection();
    model.AddToSelection(guids);
    return true;
}

// view save <ref>: the 3D window as it is now becomes the 3D view's camera.
bool SaveView(Session& session, const ScriptLine& line) {
    GS::Guid guid;
    if (line.words.size() != 3 || !session.ResolveGuid(line.words[2], &guid))
        return session.Fail("view save <ref>");
    // A false result from Save3DView means the ref is not a 3D view.
    if (!session.GetHost().GetModel().Save3DView(guid))
        return session.Fail("not a 3D view: " + line.words[2]);
    return true;
}

// view add <map> <item type> <id text or -> <name...> [as <name>]
// view save <ref>
bool ViewLine(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    // "save" is checked first; every other line must be "view add" with at least six words.
    if (words.size() >= 2 && words[1] == "save") return SaveView(session, line);
    Int32 map = 0;
    Int32 type = 0;
    if (words.size() < 6 || words[1] != "add" || !ParseInt(words[2], &map) ||
        !ParseInt(words[3], &type)) {
        return session.Fail("view add <map> <item type> <id|-> <name...> [as <name>]");
    }
    const std::size_t as = FindAs(words, 5);
    const std::string uiId = words[4] == "-" ? std::string() : words[4];
    const GS::Guid guid = session.GetHost().GetModel().AddNavigatorItem(
        map, GS::Guid(), type, GS::UniString(Join(words, 5, as), CC_UTF8), uiId);
    // A null guid from AddNavigatorItem fails the line.
    if (guid.IsNull()) return session.Fail("cannot add the view");
    session.Remember(words, as, guid);
    return true;
}

// open-view <ref>
bool OpenView(Session& session, const ScriptLine& line) {
    GS::Guid guid;
    if (!session.ResolveGuid(line.words[1], &guid))
        return session.Fail("unknown view " + line.words[1]);
    const std::string text = guid.ToUniString().ToUtf8();
    // The line succeeds whatever code the request returns; the code is only printed, as in "GOVW
    // -> 0".
    const GSErrCode err = ACAPI_AutomationRequest("GOVW", text.c_str(), nullptr);
    session.Out() << "  GOVW -> " << err << "\n";
    return true;
}

// window <kind>
bool Window(Session& session, const ScriptLine& line) {
    Int32 kind = 0;
    // Any Int32 is accepted and cast to the window type id.
    if (!ParseInt(line.words[1], &kind)) return session.Fail("window kind must be a number");
    session.GetHost().GetModel().SetFrontWindow(static_cast<API_WindowTypeID>(kind));
    return true;
}

// translators <name>; <name>...
bool Translators(Session& session, const ScriptLine& line) {
    std::vector<GS::UniString> names;
    // The words are rejoined with single spaces, split on ';' and trimmed, and empty parts are
    // dropped, so "translators A b; ;C" gives "A b" and "C". A line with no names sets an empty
    // list.
    std::istringstream parts(Join(line.words, 1, line.words.size()));
    std::string part;
    while (std::getline(parts, part, ';')) {
        GS::UniString name(part, CC_UTF8);
        name.Trim();
        if (!name.IsEmpty()) names.push_back(name);
    }
    session.GetHost().GetModel().SetIfcTranslators(names);
    return true;
}

// The bytes as text: printable ASCII as it is, anything else as \xNN.
std::string Printable(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The backslash is escaped too, so a literal backslash in the data cannot be mistaken for
        // an escape. A byte 0x0A prints as \x0A.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            text += c;
        } else {
            text += "\\x";
            text += digits[b >> 4];
            text += digits[b & 0xF];
        }
    }
    return text;
}

// elements [type]: every element (of the type) in creation order, with its layer, story, library
// part, observer flags and user data
bool Elements(Session& session, const ScriptLine& line) {
    Int32 type = 0;
    // Word 1, if given, must be a number and filters by type id; without it every element is
    // listed.
    if (line.words.size() == 2 && !ParseInt(line.words[1], &type))
        return session.Fail("elements [type]");
    const vhost::Model& model = session.GetHost().GetModel();
    std::size_t count = 0;
    for (const auto& [guid, element] : model.Elements()) {
        if (line.words.size() == 2 && element.type.typeID != type) continue;
        ++count;
        std::ostream& out = session.Out();
        out << "  " << guid.ToUniString().ToUtf8() << " type " << element.type.typeID << " layer "
            << element.layer << " story " << element.story;
        if (!element.libraryPart.IsEmpty()) out << " part " << element.libraryPart.ToUtf8();
        // Observer flags print only for elements the model reports as observed.
        if (model.IsObserved(guid)) out << " observed " << model.ObserverFlags(guid);
        if (element.hasUserData) {
            out << " user data " << element.userDataVersion << "/" << element.userDataPlatform
                << " flags " << element.userDataFlags << " " << element.userData.size()
                << " bytes: " << Printable(element.userData);
        }
        out << "\n";
    }
    // The count covers only the listed elements, so with a filter it is the number of matches.
    session.Out() << "  " << count << " elements\n";
    return true;
}

}  // namespace

// open-view and window are bounded to exactly two words, which lets their handlers read word 1
// without checking the size.
std::vector<Verb> ModelLines() {
    return {
        {.name = "element", .play = ElementLine},
        {.name = "select", .play = Select},
        {.name = "view", .play = ViewLine},
        {.name = "open-view", .play = OpenView, .minWords = 2, .maxWords = 2},
        {.name = "window", .play = Window, .minWords = 2, .maxWords = 2},
        {.name = "translators", .play = Translators},
        {.name = "elements", .play = Elements, .maxWords = 2},
    };
}

}  // namespace devhost
