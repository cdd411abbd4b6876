// Lines that play the user's browser and the add-on's web pages, and list the windows.

#include <rapidjson/document.h>

#include <string>

#include "Browser/detail/ValueWire.hpp"
#include "DG/Browser.hpp"
#include "DG/Dialog.hpp"
#include "DG/detail/HostUi.hpp"
#include "JS/Array.hpp"
#include "JS/Value.hpp"
#include "JS/detail/Describe.hpp"
#include "Windows/ShellApi.hpp"
#include "detail/Browser.hpp"
#include "detail/Session.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

// A page's argument from JSON: texts, numbers, booleans, null and arrays of them, nested at most
// as deep as a page's own values may be. A whole number goes as an integer, as a page's does.
bool ToJsValue(const rapidjson::Value& v, GS::Ref<JS::Base>* value, int depth = 0) {
    if (depth > vhost::browser::kWireDepthLimit) return false;
    if (v.IsString()) {
        *value = GS::Ref<JS::Base>(
            new JS::Value(GS::UniString(std::string(v.GetString(), v.GetStringLength()), CC_UTF8)));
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
            if (!ToJsValue(item, &element, depth + 1)) return false;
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

// browse <http://127.0.0.1:port/path> [ms]
bool Browse(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    Int32 waitMs = 0;
    if (words.size() == 3 && (!ParseInt(words[2], &waitMs) || waitMs < 0))
        return session.Fail("browse <url> [ms]");
    session.Out() << "  browser: GET " << words[1] << " -> "
                  << BrowseLoopback(words[1], std::chrono::milliseconds(waitMs)) << "\n";
    return true;
}

// browser play|off: whether devhost plays the system browser for the add-on's shell opens.
bool BrowserLine(Session& session, const ScriptLine& line) {
    const std::vector<std::string>& words = line.words;
    if (words.size() != 2 || (words[1] != "play" && words[1] != "off"))
        return session.Fail("browser play|off");
    if (words[1] == "off") {
        vhost::SetShellOpenHandler({});
        return true;
    }
    vhost::EventLoop& loop = session.GetHost().Loop();
    vhost::SetShellOpenHandler(
        [&session, &loop](const std::string& operation, const std::string& file) {
            if (operation != "open" || file.rfind("http", 0) != 0) return;
            // As a browser does, apart from whoever asked for it: once the asking handler returned.
            loop.Post([&session, file] {
                for (const std::string& step : FollowInBrowser(file))
                    session.Out() << "  browser: " << step << "\n";
            });
        });
    session.Out() << "  browser: playing the system browser\n";
    return true;
}

// page <window title or "title with blanks"> <function> [JSON argument, $names expanded]
bool Page(Session& session, const ScriptLine& line) {
    const std::string& text = line.text;
    const auto fail = [&session] {
        return session.Fail("page <window title> <function> [JSON argument]");
    };
    std::size_t at = text.find("page") + 4;
    const auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    };
    const auto word = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
        return text.substr(start, at - start);
    };
    skipBlanks();
    std::string title;
    if (at < text.size() && text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        if (close == std::string::npos) return fail();
        title = text.substr(at + 1, close - at - 1);
        at = close + 1;
    } else {
        title = word();
    }
    skipBlanks();
    const std::string function = word();
    skipBlanks();
    // "$name" in the argument becomes the guid text of a remembered name, as in "command".
    const std::string argumentText = session.ExpandNames(text.substr(at));
    if (title.empty() || function.empty()) return fail();

    GS::Ref<JS::Base> argument;
    if (!argumentText.empty()) {
        // Parsed without recursion: the script line decides how deep it nests.
        rapidjson::Document json;
        json.Parse<rapidjson::kParseIterativeFlag>(argumentText.c_str());
        if (json.HasParseError() || !ToJsValue(json, &argument))
            return session.Fail(
                "the argument is not a JSON text, number, boolean, null or array (arrays nested "
                "at most " +
                std::to_string(vhost::browser::kWireDepthLimit) + " deep)");
    }
    DG::BrowserBase* browser = vhost::ui::FindBrowser(GS::UniString(title, CC_UTF8));
    if (browser == nullptr) return session.Fail("no window \"" + title + "\" with a browser");
    // The record stays when the call closes the window.
    const auto record = browser->GetRecordPtr();
    const std::size_t calls = record->calls.size();
    const GS::Ref<JS::Base> answer = browser->Call(GS::UniString(function, CC_UTF8), argument);
    if (record->calls.size() > calls && record->calls.back().threw) {
        session.Out() << "  page: " << function << " threw " << record->calls.back().exception
                      << "\n";
    } else {
        session.Out() << "  page: " << function << " -> " << JS::Describe(answer) << "\n";
    }
    return true;
}

// windows
bool Windows(Session& session, const ScriptLine&) {
    std::ostream& out = session.Out();
    const std::vector<DG::Dialog*> windows = vhost::ui::LiveWindows();
    if (windows.empty()) out << "  (no windows)\n";
    for (const DG::Dialog* window : windows) {
        const DG::PanelRecord& record = window->GetRecord();
        out << "  window: " << KindText(record.kind) << " \"" << record.title.ToUtf8() << "\" "
            << (record.modalRunning ? "running"
                : record.visible    ? "visible"
                                    : "hidden")
            << " " << record.clientWidth << "x" << record.clientHeight;
        if (const DG::BrowserBase* browser = vhost::ui::BrowserOf(*window))
            out << " " << browser->GetURL().ToUtf8();
        out << "\n";
    }
    return true;
}

// calls [function...]: every page call the browser controls took, also those of windows that are
// gone, in the order the windows were made, as "answered" or "threw <what>"; with functions named
// ("name" as the page calls it), only their calls, each with its answer. A call that closed its
// own window is still there. Answers are printed only when asked for: some carry secrets.
bool Calls(Session& session, const ScriptLine& line) {
    std::ostream& out = session.Out();
    const std::vector<std::string>& words = line.words;
    const auto named = [&words](const std::string& function) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (function == words[i] || function == "ACAPI." + words[i]) return true;
        }
        return false;
    };
    for (const std::shared_ptr<const DG::BrowserRecord>& record : vhost::ui::BrowserRecords()) {
        const std::string title = record->panel ? record->panel->title.ToUtf8() : std::string();
        for (const DG::PageCallRecord& call : record->calls) {
            const std::string function = call.function.ToUtf8();
            if (words.size() > 1 && !named(function)) continue;
            out << "  call: \"" << title << "\" " << function;
            if (call.threw)
                out << " threw " << call.exception << "\n";
            else if (words.size() > 1)
                out << " -> " << call.answer << "\n";
            else
                out << " answered\n";
        }
    }
    return true;
}

}  // namespace

std::vector<Verb> WindowLines() {
    return {
        {.name = "browse", .play = Browse, .minWords = 2, .maxWords = 3, .whenUnloaded = true},
        {.name = "browser", .play = BrowserLine},
        {.name = "page", .play = Page},
        {.name = "windows", .play = Windows, .minWords = 1, .maxWords = 1},
        {.name = "calls", .play = Calls},
    };
}

}  // namespace devhost
