#include "Session.hpp"

#include <rapidjson/document.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Automation.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "Browser.hpp"
#include "DG/Browser.hpp"
#include "DG/Dialog.hpp"
#include "DG/HostUi.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/AddOnRegistry.hpp"
#include "Host/CallerCommandResult.hpp"
#include "Host/HostChannels.hpp"
#include "Host/HostLog.hpp"
#include "Host/Model.hpp"
#include "JS/Array.hpp"
#include "JS/Describe.hpp"
#include "JS/Value.hpp"
#include "Windows/ShellApi.hpp"

namespace devhost {

namespace {

// Channels printed after every line as they grow; the others only by their dump lines.
const char* const ActivityChannels[] = {
    vhost::channel::AddOn, vhost::channel::Menu, vhost::channel::Command,   vhost::channel::Notify,
    vhost::channel::View,  vhost::channel::Save, vhost::channel::Automation};

std::vector<std::string> SplitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

bool ParseInt(const std::string& text, Int32* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *value = static_cast<Int32>(v);
    return true;
}

std::string Join(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    std::string text;
    for (std::size_t i = from; i < to && i < words.size(); ++i) {
        if (!text.empty()) text += ' ';
        text += words[i];
    }
    return text;
}

// Where "as <name>" starts in the words, or words.size().
std::size_t FindAs(const std::vector<std::string>& words, std::size_t from) {
    for (std::size_t i = from; i + 1 < words.size(); ++i) {
        if (words[i] == "as" && i + 2 == words.size()) return i;
    }
    return words.size();
}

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
    std::vector<std::unique_ptr<std::string>> texts;
    vhost::CallerCommandResult result;
};

bool AddPointer(GSHandle list, const char* name, void* pointer) {
    API_MDCLParameter par{};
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

void ReleaseParamList(GSHandle params, GSErrCode) {
    ACAPI_ModuleCommand_DisposeParamList(&params);
}

// A page's argument from JSON: texts, numbers, booleans, null and arrays of them. A whole number
// goes as an integer, as a page's does.
bool ToJsValue(const rapidjson::Value& v, GS::Ref<JS::Base>* value) {
    if (v.IsString()) {
        *value = GS::Ref<JS::Base>(
            new JS::Value(GS::UniString(std::string(v.GetString(), v.GetStringLength()))));
    } else if (v.IsInt()) {
        *value = GS::Ref<JS::Base>(new JS::Value(static_cast<Int32>(v.GetInt())));
    } else if (v.IsNumber()) {
        *value = GS::Ref<JS::Base>(new JS::Value(v.GetDouble()));
    } else if (v.IsBool()) {
        *value = GS::Ref<JS::Base>(new JS::Value(v.GetBool()));
    } else if (v.IsNull()) {
        *value = GS::Ref<JS::Base>(new JS::Value(JS::Value::Null()));
    } else if (v.IsArray()) {
        GS::Ref<JS::Array> array(new JS::Array());
        for (const auto& item : v.GetArray()) {
            GS::Ref<JS::Base> element;
            if (!ToJsValue(item, &element)) return false;
            array->AddItem(element);
        }
        *value = array;
    } else {
        return false;
    }
    return true;
}

const char* KindText(DG::PanelKind kind) {
    switch (kind) {
        case DG::PanelKind::Palette:
            return "palette";
        case DG::PanelKind::ModelessDialog:
            return "dialog";
        case DG::PanelKind::ModalDialog:
            return "modal dialog";
    }
    return "window";
}

}  // namespace

Session::Session(vhost::Host& host, std::ostream& out) : host_(host), out_(out) {}

Session::~Session() {
    vhost::SetShellOpenHandler({});
    host_.Loop().SetIdleHandler({});
}

bool Session::Load(const std::string& modulePath) {
    out_ << "devhost: loading " << modulePath << "\n";
    std::string error;
    module_ = vhost::AddOnModule::Open(modulePath, &error);
    if (!module_) {
        out_ << "devhost: cannot load the module: " << error << "\n";
        return false;
    }
    const vhost::StartResult start = vhost::StartAddOn(module_->GetEntryPoints());
    out_ << "add-on: \"" << start.environment.addOnInfo.name.ToUtf8() << "\" \""
         << start.environment.addOnInfo.description.ToUtf8() << "\"\n";
    PrintNewActivity();
    if (!start.running) {
        out_ << "devhost: the add-on did not start\n";
        // FreeData has run. What the module queued or registered goes while its code is there.
        host_.Loop().DropPending();
        host_.AddOn().Clear();
        module_.reset();
        return false;
    }
    running_ = true;
    return true;
}

int Session::Run(const std::vector<std::string>& lines) {
    lines_ = lines;
    next_ = 0;
    host_.Loop().SetIdleHandler([this] { return FeedNextLine(); });
    // Each line runs when the loop is idle; a day is only the outer bound of a stuck session.
    host_.Loop().RunUntil([this] { return failed_ || next_ >= lines_.size(); },
                          std::chrono::hours(24));
    host_.Loop().SetIdleHandler({});
    PrintNewActivity();
    if (running_) {
        out_ << "devhost: unloading\n";
        Unload();
    }
    PrintNewActivity();
    return failed_ ? ScriptFailed : Ok;
}

bool Session::FeedNextLine() {
    if (feedingSuspended_ > 0 || failed_ || next_ >= lines_.size()) return false;
    const std::string line = lines_[next_++];
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty() || words[0][0] == '#') return true;
    PrintNewActivity();  // what tasks did since the last line
    out_ << "> " << line << "\n";
    if (!Execute(words, line)) failed_ = true;
    PrintNewActivity();
    return true;
}

bool Session::Fail(const std::string& message) {
    out_ << "  error: " << message << "\n";
    return false;
}

void Session::PrintNewActivity() {
    for (const char* channel : ActivityChannels) {
        const std::vector<std::string> entries = vhost::Recorded(channel);
        std::size_t& seen = seen_[channel];
        if (seen > entries.size()) seen = 0;
        for (; seen < entries.size(); ++seen)
            out_ << "  " << channel << ": " << entries[seen] << "\n";
    }
}

void Session::Dump(const std::string& channel) {
    const std::vector<std::string> entries = vhost::Recorded(channel);
    if (entries.empty()) out_ << "  (no " << channel << " entries)\n";
    for (const std::string& entry : entries) out_ << "  " << channel << ": " << entry << "\n";
    vhost::ClearRecorded(channel);
    seen_[channel] = 0;
}

void Session::Unload() {
    vhost::StopAddOn(module_->GetEntryPoints());
    running_ = false;
    // Nothing of the module may run once its code is gone.
    const USize dropped = host_.Loop().DropPending();
    if (dropped != 0) out_ << "  devhost: dropped " << dropped << " pending tasks of the add-on\n";
    host_.AddOn().Clear();
    module_.reset();
}

std::string Session::ExpandNames(const std::string& text) const {
    // "$name" (letters, digits, "_", "-") becomes the guid text of a remembered name; an
    // unknown name stays as written.
    std::string expanded;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        if (text[i] == '$') {
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '_' || text[end] == '-'))
                ++end;
            const auto it = names_.find(text.substr(i + 1, end - i - 1));
            if (end > i + 1 && it != names_.end()) {
                expanded += it->second.ToUniString().ToUtf8();
                i = end;
                continue;
            }
            end = i + 1;
        }
        expanded += text[i];
        i = end;
    }
    return expanded;
}

bool Session::ResolveGuid(const std::string& word, GS::Guid* guid) {
    if (!word.empty() && word[0] == '$') {
        const auto it = names_.find(word.substr(1));
        if (it == names_.end()) return false;
        *guid = it->second;
        return true;
    }
    *guid = GS::Guid(word.c_str());
    return !guid->IsNull();
}

void Session::Remember(const std::vector<std::string>& words, std::size_t asIndex,
                       const GS::Guid& guid) {
    std::string name = "last";
    if (asIndex + 1 < words.size()) name = words[asIndex + 1];
    names_[name] = guid;
    names_["last"] = guid;
    out_ << "  $" << name << " = " << guid.ToUniString().ToUtf8() << "\n";
}

bool Session::Execute(const std::vector<std::string>& words, const std::string& line) {
    const std::string& verb = words[0];
    if (!running_ && verb != "echo" && verb != "reports" && verb != "debug" && verb != "shell" &&
        verb != "log" && verb != "browse") {
        return Fail("the add-on is unloaded");
    }
    if (verb == "echo") {
        out_ << "  " << Join(words, 1, words.size()) << "\n";
        return true;
    }
    if (verb == "menu") return Menu(words);
    if (verb == "command") return Command(words, line);
    if (verb == "queue-command") return QueueCommand(words);
    if (verb == "project-event") return ProjectEvent(words);
    if (verb == "element") return ElementLine(words);
    if (verb == "select") return Select(words);
    if (verb == "view") return ViewLine(words);
    if (verb == "open-view" && words.size() == 2) {
        GS::Guid guid;
        if (!ResolveGuid(words[1], &guid)) return Fail("unknown view " + words[1]);
        const std::string text = guid.ToUniString().ToUtf8();
        const GSErrCode err = ACAPI_AutomationRequest("GOVW", text.c_str(), nullptr);
        out_ << "  GOVW -> " << err << "\n";
        return true;
    }
    if (verb == "window" && words.size() == 2) {
        Int32 kind = 0;
        if (!ParseInt(words[1], &kind)) return Fail("window kind must be a number");
        host_.GetModel().SetFrontWindow(static_cast<API_WindowTypeID>(kind));
        return true;
    }
    if (verb == "translators") {
        std::vector<GS::UniString> names;
        std::string rest = Join(words, 1, words.size());
        std::istringstream parts(rest);
        std::string part;
        while (std::getline(parts, part, ';')) {
            GS::UniString name(part);
            name.Trim();
            if (!name.IsEmpty()) names.push_back(name);
        }
        host_.GetModel().SetIfcTranslators(names);
        return true;
    }
    if (verb == "browse" && (words.size() == 2 || words.size() == 3)) {
        Int32 waitMs = 0;
        if (words.size() == 3 && (!ParseInt(words[2], &waitMs) || waitMs < 0))
            return Fail("browse <url> [ms]");
        out_ << "  browser: GET " << words[1] << " -> "
             << BrowseLoopback(words[1], std::chrono::milliseconds(waitMs)) << "\n";
        return true;
    }
    if (verb == "browser") return BrowserLine(words);
    if (verb == "page") return Page(line);
    if (verb == "windows" && words.size() == 1) {
        Windows();
        return true;
    }
    if (verb == "pump") {
        out_ << "  ran " << host_.Loop().RunUntilIdle() << " tasks\n";
        return true;
    }
    if (verb == "wait") return Wait(words);
    if (verb == "reports") {
        Dump(vhost::channel::Report);
        return true;
    }
    if (verb == "debug") {
        Dump(vhost::channel::Debug);
        return true;
    }
    if (verb == "shell") {
        Dump(vhost::channel::ShellOpen);
        return true;
    }
    if (verb == "log" && words.size() == 2) {
        Dump(words[1]);
        return true;
    }
    if (verb == "unload" && words.size() == 1) {
        // A line inside a nested loop (a modal dialog's) has the add-on's code below it on the
        // stack: unmapping the module now would return into code that is gone.
        if (host_.Loop().GetDepth() > 1) return Fail("cannot unload inside a modal loop");
        Unload();
        return true;
    }
    return Fail("unknown line");
}

bool Session::Menu(const std::vector<std::string>& words) {
    API_MenuItemRef ref;
    Int32 resId = 0;
    Int32 index = 0;
    if (words.size() == 3 && ParseInt(words[1], &resId) && ParseInt(words[2], &index)) {
        ref.menuResID = static_cast<Int16>(resId);
        ref.itemIndex = static_cast<Int16>(index);
    } else if (!host_.AddOn().FindMenuItem(GS::UniString(Join(words, 1, words.size())), &ref)) {
        return Fail("no such menu item");
    }
    const GSErrCode err = host_.AddOn().ChooseMenuItem(ref);
    if (err == APIERR_BADID || err == APIERR_BADINDEX) return Fail("no such menu item");
    return true;
}

bool Session::Command(const std::vector<std::string>& words, const std::string& line) {
    GSType code = 0;
    if (words.size() < 2 || !vhost::ParseFourCharCode(words[1], &code)) {
        return Fail("command needs a four-character code");
    }
    Int32 version = 1;
    if (words.size() >= 3 && words[2][0] != '{') {
        if (!ParseInt(words[2], &version)) return Fail("bad version " + words[2]);
    }
    rapidjson::Document json;
    const std::size_t brace = line.find('{');
    if (brace != std::string::npos) {
        const std::string parameters = ExpandNames(line.substr(brace));
        json.Parse(parameters.c_str());
        if (json.HasParseError() || !json.IsObject())
            return Fail("the parameters are not a JSON object");
    } else {
        json.SetObject();
    }

    GSHandle list = nullptr;
    if (ACAPI_ModuleCommand_CreateParamList(&list) != NoError) return Fail("no parameter list");
    CallParameters keep;
    std::string error;
    const bool withResult =
        !(json.HasMember("result") && json["result"].IsBool() && !json["result"].GetBool());
    if (withResult && json.HasMember("result")) json.RemoveMember("result");
    if (!withResult) json.RemoveMember("result");
    if (!FillParameters(json, list, &keep, &error) ||
        (withResult && !AddPointer(list, "result", &keep.result))) {
        ACAPI_ModuleCommand_DisposeParamList(&list);
        return Fail(error.empty() ? "cannot build the parameters" : error);
    }

    API_ModulID own;
    ACAPI_GetOwnIdentity(&own);
    const Int64 pointersBefore = BMGetLivePtrCount();
    ACAPI_ModuleCommand_Call(&own, code, version, list, nullptr, false);
    ACAPI_ModuleCommand_DisposeParamList(&list);
    PrintNewActivity();
    if (withResult) {
        std::lock_guard lock(*keep.result.mutex);
        if (keep.result.ready) {
            out_ << "  result: " << (keep.result.value.ok ? "ok" : "failed") << " \""
                 << keep.result.value.text << "\"\n";
        } else {
            out_ << "  result: no answer\n";
        }
    }
    const Int64 leaked = BMGetLivePtrCount() - pointersBefore;
    if (leaked > 0) out_ << "  note: " << leaked << " handed-over host pointer(s) not released\n";
    return true;
}

bool Session::QueueCommand(const std::vector<std::string>& words) {
    GSType code = 0;
    if (words.size() < 2 || words.size() > 3 || !vhost::ParseFourCharCode(words[1], &code)) {
        return Fail("queue-command needs a four-character code and an optional version");
    }
    Int32 version = 1;
    if (words.size() == 3 && !ParseInt(words[2], &version)) return Fail("bad version " + words[2]);
    API_ModulID own;
    ACAPI_GetOwnIdentity(&own);
    // Queued from another thread, as the add-on's own server thread does.
    GSErrCode result = NoError;
    std::thread caller([&] {
        GSHandle list = nullptr;
        result = ACAPI_ModuleCommand_CreateParamList(&list);
        if (result == NoError) {
            result = ACAPI_ModuleCommand_CallFromEventLoop(&own, code, version, list, true,
                                                           ReleaseParamList);
            if (result != NoError) ACAPI_ModuleCommand_DisposeParamList(&list);
        }
    });
    caller.join();
    out_ << (result == NoError ? "  queued\n" : "  refused: " + std::to_string(result) + "\n");
    return true;
}

bool Session::ProjectEvent(const std::vector<std::string>& words) {
    if (words.size() != 2) return Fail("project-event needs one event");
    Int32 event = 0;
    const auto& names = ProjectEventNames();
    if (const auto it = names.find(words[1]); it != names.end()) {
        event = it->second;
    } else if (!ParseInt(words[1], &event)) {
        return Fail("unknown project event " + words[1]);
    }
    host_.AddOn().FireProjectEvent(event, 0);
    return true;
}

bool Session::ElementLine(const std::vector<std::string>& words) {
    vhost::Model& model = host_.GetModel();
    if (words.size() >= 3 && words[1] == "add") {
        Int32 type = 0;
        if (!ParseInt(words[2], &type)) return Fail("element type must be a number");
        vhost::ElementSpec spec;
        spec.type = type;
        const std::size_t as = FindAs(words, 3);
        if (as != 3 && as != words.size()) return Fail("element add <type> [as <name>]");
        Remember(words, as, model.AddElement(spec));
        return true;
    }
    GS::Guid guid;
    if (words.size() == 3 && words[1] == "delete") {
        if (!ResolveGuid(words[2], &guid) || !model.DeleteElement(guid))
            return Fail("no such element");
        return true;
    }
    if ((words.size() == 3 || words.size() == 4) && words[1] == "change") {
        Int32 kind = APINotifyElement_Change;
        if (words.size() == 4 && !ParseInt(words[3], &kind)) return Fail("bad event kind");
        if (!ResolveGuid(words[2], &guid) || !model.ChangeElement(guid, kind)) {
            return Fail("no such element");
        }
        return true;
    }
    if (words.size() == 4 && words[1] == "event") {
        // Any event kind, straight to the element observer (as the host would send it).
        Int32 kind = 0;
        if (!ParseInt(words[2], &kind) || !ResolveGuid(words[3], &guid)) {
            return Fail("element event <kind> <element>");
        }
        API_NotifyElementType event;
        event.notifID = kind;
        event.elemHead.guid = GSGuid2APIGuid(guid);
        if (const vhost::Element* element = model.FindElement(guid))
            event.elemHead.type = element->type;
        host_.AddOn().DeliverElementEvent(event);
        return true;
    }
    return Fail("element add|delete|change|event ...");
}

bool Session::Select(const std::vector<std::string>& words) {
    std::vector<GS::Guid> guids;
    for (std::size_t i = 1; i < words.size(); ++i) {
        GS::Guid guid;
        if (!ResolveGuid(words[i], &guid) || host_.GetModel().FindElement(guid) == nullptr) {
            return Fail("no such element " + words[i]);
        }
        guids.push_back(guid);
    }
    host_.GetModel().ClearSelection();
    host_.GetModel().AddToSelection(guids);
    return true;
}

bool Session::ViewLine(const std::vector<std::string>& words) {
    // view add <map> <item type> <id text or -> <name...> [as <name>]
    Int32 map = 0;
    Int32 type = 0;
    if (words.size() < 6 || words[1] != "add" || !ParseInt(words[2], &map) ||
        !ParseInt(words[3], &type)) {
        return Fail("view add <map> <item type> <id|-> <name...> [as <name>]");
    }
    const std::size_t as = FindAs(words, 5);
    const std::string uiId = words[4] == "-" ? std::string() : words[4];
    const GS::Guid guid = host_.GetModel().AddNavigatorItem(
        map, GS::Guid(), type, GS::UniString(Join(words, 5, as)), uiId);
    if (guid.IsNull()) return Fail("cannot add the view");
    Remember(words, as, guid);
    return true;
}

bool Session::Wait(const std::vector<std::string>& words) {
    // wait <channel> <text...> [ms]: runs the loop until the channel has an entry holding text.
    if (words.size() < 3) return Fail("wait <channel> <text> [ms]");
    Int32 ms = 5000;
    std::size_t textEnd = words.size();
    if (words.size() >= 4 && ParseInt(words.back(), &ms)) textEnd = words.size() - 1;
    const std::string channel = words[1];
    const std::string text = Join(words, 2, textEnd);
    const auto found = [&] {
        for (const std::string& entry : vhost::Recorded(channel)) {
            if (entry.find(text) != std::string::npos) return true;
        }
        return false;
    };
    ++feedingSuspended_;  // the script waits; its next lines do not run meanwhile
    const bool ok = host_.Loop().RunUntil(found, std::chrono::milliseconds(ms));
    --feedingSuspended_;
    if (!ok) return Fail("timed out waiting for \"" + text + "\" on " + channel);
    out_ << "  seen\n";
    return true;
}

}  // namespace devhost

namespace devhost {

bool Session::BrowserLine(const std::vector<std::string>& words) {
    // browser play|off: whether devhost plays the system browser for the add-on's shell opens.
    if (words.size() != 2 || (words[1] != "play" && words[1] != "off"))
        return Fail("browser play|off");
    if (words[1] == "off") {
        vhost::SetShellOpenHandler({});
        return true;
    }
    vhost::EventLoop& loop = host_.Loop();
    vhost::SetShellOpenHandler(
        [this, &loop](const std::string& operation, const std::string& file) {
            if (operation != "open" || file.rfind("http", 0) != 0) return;
            // As a browser does, apart from whoever asked for it: once the asking handler returned.
            loop.Post([this, file] {
                for (const std::string& line : FollowInBrowser(file))
                    out_ << "  browser: " << line << "\n";
            });
        });
    out_ << "  browser: playing the system browser\n";
    return true;
}

bool Session::Page(const std::string& line) {
    // page <window title or "title with blanks"> <function> [JSON argument]
    const auto fail = [this] { return Fail("page <window title> <function> [JSON argument]"); };
    std::size_t at = line.find("page") + 4;
    const auto skipBlanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    };
    const auto word = [&] {
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        return line.substr(start, at - start);
    };
    skipBlanks();
    std::string title;
    if (at < line.size() && line[at] == '"') {
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string::npos) return fail();
        title = line.substr(at + 1, close - at - 1);
        at = close + 1;
    } else {
        title = word();
    }
    skipBlanks();
    const std::string function = word();
    skipBlanks();
    const std::string argumentText = line.substr(at);
    if (title.empty() || function.empty()) return fail();

    GS::Ref<JS::Base> argument;
    if (!argumentText.empty()) {
        rapidjson::Document json;
        json.Parse(argumentText.c_str());
        if (json.HasParseError() || !ToJsValue(json, &argument))
            return Fail("the argument is not a JSON text, number, boolean, null or array");
    }
    DG::BrowserBase* browser = vhost::ui::FindBrowser(GS::UniString(title));
    if (browser == nullptr) return Fail("no window \"" + title + "\" with a browser");
    // The record stays when the call closes the window.
    const auto record = browser->GetRecordPtr();
    const std::size_t calls = record->calls.size();
    const GS::Ref<JS::Base> answer = browser->Call(GS::UniString(function), argument);
    if (record->calls.size() > calls && record->calls.back().threw) {
        out_ << "  page: " << function << " threw " << record->calls.back().exception << "\n";
    } else {
        out_ << "  page: " << function << " -> " << JS::Describe(answer) << "\n";
    }
    return true;
}

void Session::Windows() {
    const std::vector<DG::Dialog*> windows = vhost::ui::LiveWindows();
    if (windows.empty()) out_ << "  (no windows)\n";
    for (const DG::Dialog* window : windows) {
        const DG::PanelRecord& record = window->GetRecord();
        out_ << "  window: " << KindText(record.kind) << " \"" << record.title.ToUtf8() << "\" "
             << (record.modalRunning ? "running"
                 : record.visible    ? "visible"
                                     : "hidden")
             << " " << record.clientWidth << "x" << record.clientHeight;
        if (const DG::BrowserBase* browser = vhost::ui::BrowserOf(*window))
            out_ << " " << browser->GetURL().ToUtf8();
        out_ << "\n";
    }
}

}  // namespace devhost
