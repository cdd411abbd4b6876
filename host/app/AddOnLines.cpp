// Lines that play the user and the host towards the add-on: menu items, module commands,
// project events.

#include <rapidjson/document.h>

#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/CallerCommandResult.hpp"
#include "detail/Session.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

// Names a project-event line may use in place of a number, built once on first use.
const std::map<std::string, API_NotifyEventID>& ProjectEventNames() {
    static const std::map<std::string, API_NotifyEventID> names{
        {"new", APINotify_New},   {"new-and-reset", APINotify_NewAndReset},
        {"open", APINotify_Open}, {"pre-save", APINotify_PreSave},
        {"save", APINotify_Save}, {"close", APINotify_Close},
        {"quit", APINotify_Quit}, {"change-window", APINotify_ChangeWindow}};
    return names;
}

// What a command's parameters point to; kept until the call has returned.
struct CallParameters {
    // Each string sits behind its own unique_ptr, so the address handed to the command stays put
    // when the vector grows and reallocates.
    std::vector<std::unique_ptr<std::string>> texts;
    // Passed to the command as the "result" pointer; Command reads it under its mutex after the
    // call.
    vhost::CallerCommandResult result;
};

bool AddPointer(GSHandle list, const char* name, void* pointer) {
    API_MDCLParameter par{};
    // par is zero-filled and at most size-1 bytes are copied, so a too-long name is cut short but
    // stays terminated.
    std::strncpy(par.name, name, sizeof par.name - 1);
    par.type = MDCLPar_pointer;
    par.ptr_par = pointer;
    return ACAPI_ModuleCommand_AddParameter(list, &par) == NoError;
}

// Fills the list from a JSON object: a string becomes a pointer to a std::string holding it;
// {"guid": text} a pointer to an API_Guid in host memory that the command takes over; a number
// an int or float; true/false a bool; null a null pointer.
bool FillParameters(const rapidjson::Value& object, GSHandle list, CallParameters* keep,
                    std::string* error) {
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string name = it->name.GetString();
        const rapidjson::Value& v = it->value;
        API_MDCLParameter par{};
        // A name must leave room for the closing 0 that the zero-filled par supplies; the memcpy
        // below copies no terminator itself.
        if (name.empty() || name.size() >= sizeof par.name) {
            *error = "bad parameter name \"" + name + "\"";
            return false;
        }
        std::memcpy(par.name, name.data(), name.size());
        if (v.IsString()) {
            keep->texts.push_back(
                std::make_unique<std::string>(v.GetString(), v.GetStringLength()));
            par.type = MDCLPar_pointer;
            par.ptr_par = keep->texts.back().get();
        } else if (v.IsObject() && v.HasMember("guid") && v["guid"].IsString()) {
            // Host memory rather than a local, because the pointer outlives this function and the
            // command takes it over.
            auto* guid = reinterpret_cast<API_Guid*>(BMAllocatePtr(sizeof(API_Guid), 0, 0));
            if (guid == nullptr) {
                *error = "out of host memory";
                return false;
            }
            *guid = APIGuidFromString(v["guid"].GetString());
            par.type = MDCLPar_pointer;
            par.ptr_par = guid;
        } else if (v.IsInt()) {
            par.type = MDCLPar_int;
            par.int_par = v.GetInt();
        } else if (v.IsNumber()) {
            par.type = MDCLPar_float;
            par.float_par = v.GetDouble();
        } else if (v.IsBool()) {
            par.type = MDCLPar_bool;
            par.bool_par = v.GetBool();
        } else if (v.IsNull()) {
            // ptr_par stays null from the zero-initialised par.
            par.type = MDCLPar_pointer;
        } else {
            *error = "parameter \"" + name + "\" has a value devhost cannot pass";
            return false;
        }
        if (ACAPI_ModuleCommand_AddParameter(list, &par) != NoError) {
            *error = "cannot add parameter \"" + name + "\"";
            return false;
        }
    }
    return true;
}

// Passed to CallFromEventLoop, so the queued call's list is disposed through this callback rather
// than by QueueCommand.
void ReleaseParamList(GSHandle params, GSErrCode) {
    ACAPI_ModuleCommand_DisposeParamList(&params);
}

// menu <item name> | menu <menu id> <item>
bool Menu(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    vhost::AddOnRegistry& addOn = session.GetHost().AddOn();
    API_MenuItemRef ref;
    Int32 resId = 0;
    Int32 index = 0;
    // Exactly two numbers after the verb are read as a resource id and an item index. Anything
    // else is joined back into one item name, so "menu Export As" looks up "Export As".
    if (words.size() == 3 && ParseInt(words[1], &resId) && ParseInt(words[2], &index)) {
        ref.menuResID = static_cast<Int16>(resId);
        ref.itemIndex = static_cast<Int16>(index);
    } else if (!addOn.FindMenuItem(GS::UniString(Join(words, 1, words.size()), CC_UTF8), &ref)) {
        return session.Fail("no such menu item");
    }
    const GSErrCode err = addOn.ChooseMenuItem(ref);
    // Only a bad id or a bad index fails the line; any other error from choosing the item is not
    // reported.
    if (err == APIERR_BADID || err == APIERR_BADINDEX) return session.Fail("no such menu item");
    return true;
}

// command <CODE> [version] [{json}]
bool Command(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    std::ostream& out = session.Out();
    GSType code = 0;
    if (words.size() < 2 || !vhost::ParseFourCharCode(words[1], &code)) {
        return session.Fail("command needs a four-character code");
    }
    Int32 version = 1;
    // A third word starting with '{' is the JSON, not a version, so "command ABCD {...}" keeps
    // version 1.
    if (words.size() >= 3 && words[2][0] != '{') {
        if (!ParseInt(words[2], &version)) return session.Fail("bad version " + words[2]);
    }
    rapidjson::Document json;
    // The JSON is cut from the raw line text at its first '{', not from the words, so blanks
    // inside strings survive. Names are expanded before parsing.
    const std::size_t brace = line.text.find('{');
    if (brace != std::string::npos) {
        const std::string parameters = session.ExpandNames(line.text.substr(brace));
        json.Parse(parameters.c_str());
        if (json.HasParseError() || !json.IsObject())
            return session.Fail("the parameters are not a JSON object");
    } else {
        json.SetObject();
    }

    GSHandle list = nullptr;
    if (ACAPI_ModuleCommand_CreateParamList(&list) != NoError)
        return session.Fail("no parameter list");
    CallParameters keep;
    std::string error;
    // Only an explicit "result": false turns the result pointer off. The member is removed in
    // every case, so it never reaches FillParameters as an ordinary parameter. Example: {"result":
    // false, "n": 2} passes just n and prints no result line.
    const bool withResult =
        !(json.HasMember("result") && json["result"].IsBool() && !json["result"].GetBool());
    if (withResult && json.HasMember("result")) json.RemoveMember("result");
    if (!withResult) json.RemoveMember("result");
    if (!FillParameters(json, list, &keep, &error) ||
        (withResult && !AddPointer(list, "result", &keep.result))) {
        ACAPI_ModuleCommand_DisposeParamList(&list);
        return session.Fail(error.empty() ? "cannot build the parameters" : error);
    }

    API_ModulID own;
    ACAPI_GetOwnIdentity(&own);
    // The count is taken after the parameters are built, so the note below reports only the net
    // change in live host pointers across the call.
    const Int64 pointersBefore = BMGetLivePtrCount();
    ACAPI_ModuleCommand_Call(&own, code, version, list, nullptr, false);
    // The list is disposed right after the call, but keep lives until the function ends, so the
    // texts and result stay valid while the command runs.
    ACAPI_ModuleCommand_DisposeParamList(&list);
    session.PrintNewActivity();
    if (withResult) {
        // Read under the result's own mutex, since whoever answers fills it there; if ready is
        // still false, the command gave no answer.
        std::lock_guard lock(*keep.result.mutex);
        if (keep.result.ready) {
            out << "  result: " << (keep.result.value.ok ? "ok" : "failed") << " \""
                << keep.result.value.text << "\"\n";
        } else {
            out << "  result: no answer\n";
        }
    }
    const Int64 leaked = BMGetLivePtrCount() - pointersBefore;
    if (leaked > 0) out << "  note: " << leaked << " handed-over host pointer(s) not released\n";
    return true;
}

// queue-command <CODE> [version]
bool QueueCommand(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    GSType code = 0;
    if (words.size() < 2 || words.size() > 3 || !vhost::ParseFourCharCode(words[1], &code)) {
        return session.Fail("queue-command needs a four-character code and an optional version");
    }
    Int32 version = 1;
    if (words.size() == 3 && !ParseInt(words[2], &version))
        return session.Fail("bad version " + words[2]);
    API_ModulID own;
    ACAPI_GetOwnIdentity(&own);
    // Queued from another thread, as the add-on's own server thread does.
    GSErrCode result = NoError;
    // The lambda captures by reference; the join below ensures result is written before it is
    // printed.
    std::thread caller([&] {
        GSHandle list = nullptr;
        result = ACAPI_ModuleCommand_CreateParamList(&list);
        if (result == NoError) {
            result = ACAPI_ModuleCommand_CallFromEventLoop(&own, code, version, list, true,
                                                           ReleaseParamList);
            // On refusal, the list is disposed here.
            if (result != NoError) ACAPI_ModuleCommand_DisposeParamList(&list);
        }
    });
    caller.join();
    session.Out() << (result == NoError ? "  queued\n"
                                        : "  refused: " + std::to_string(result) + "\n");
    return true;
}

// project-event <name|number>
bool ProjectEvent(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    if (words.size() != 2) return session.Fail("project-event needs one event");
    Int32 event = 0;
    const auto& names = ProjectEventNames();
    // A known name wins; otherwise the word must be a number, so "open" gives APINotify_Open and
    // "17" gives event 17.
    if (const auto it = names.find(words[1]); it != names.end()) {
        event = it->second;
    } else if (!ParseInt(words[1], &event)) {
        return session.Fail("unknown project event " + words[1]);
    }
    session.GetHost().AddOn().FireProjectEvent(event, 0);
    return true;
}

}  // namespace

// The verbs these lines add, each name tied to the function that plays it.
std::vector<Verb> AddOnLines() {
    return {
        {.name = "menu", .play = Menu},
        {.name = "command", .play = Command},
        {.name = "queue-command", .play = QueueCommand},
        {.name = "project-event", .play = ProjectEvent},
    };
}

}  // namespace devhost
