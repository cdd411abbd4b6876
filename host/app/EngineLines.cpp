// Lines that drive the add-on's pages in the browser engine (VESSIK_HOST_BROWSER=chromium): run
// an expression, click an element, wait for a condition, take a picture of a window's page.
// Each waits at most its time-out, with the loop running on (page calls, modal dialogs).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Browser/detail/ValueWire.hpp"
#include "DG/Browser.hpp"
#include "DG/detail/HostUi.hpp"
#include "detail/Session.hpp"
#include "detail/Verbs.hpp"

namespace devhost {

namespace {

constexpr Int32 kDefaultTimeoutMs = 10000;
// How long a `wait js` leaves the page alone between two looks.
constexpr std::chrono::milliseconds kPollInterval{50};

const char* const kEngineOff =
    "the browser engine is off (VESSIK_HOST_BROWSER=chromium shows the pages in it)";

// Why the control shows no engine: the cause it recorded when the engine was asked for and failed
// (VESSIK_HOST_BROWSER=chromium, but the engine would not start), else that it was not asked for.
std::string EngineOff(const DG::BrowserBase& browser) {
    const std::string failed = "engine failed: ";
    const std::vector<std::string>& events = browser.GetRecord().events;
    for (auto event = events.rbegin(); event != events.rend(); ++event)
        if (event->rfind(failed, 0) == 0)
            return "the browser engine is off: " + event->substr(failed.size());
    return kEngineOff;
}

// "<verb> <window title or "title with blanks"> <rest>": the title and the rest, trimmed.
bool SplitTitle(const std::string& text, std::size_t verbWords, std::string* title,
                std::string* rest) {
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    };
    const auto skipWord = [&] {
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    };
    for (std::size_t i = 0; i < verbWords; ++i) {
        skipBlanks();
        skipWord();
    }
    skipBlanks();
    if (at < text.size() && text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        if (close == std::string::npos) return false;
        *title = text.substr(at + 1, close - at - 1);
        at = close + 1;
    } else {
        const std::size_t start = at;
        skipWord();
        *title = text.substr(start, at - start);
    }
    skipBlanks();
    std::size_t end = text.size();
    while (end > at && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    *rest = text.substr(at, end - at);
    return !title->empty();
}

// A last word that is a number ends the rest as its time-out, when something is left before it.
bool TakeTimeout(std::string* rest, Int32* ms) {
    const std::size_t blank = rest->find_last_of(" \t");
    if (blank == std::string::npos) return false;
    Int32 value = 0;
    if (!ParseInt(rest->substr(blank + 1), &value) || value <= 0) return false;
    *ms = value;
    rest->erase(rest->find_last_not_of(" \t", blank) + 1);
    return true;
}

// The page's value of `expression`, awaited; `done` says what the line makes of it.
bool AwaitEvaluation(Session& session, DG::BrowserBase& browser, const std::string& expression,
                     Int32 timeoutMs, const std::string& what,
                     std::function<bool(const vhost::browser::Evaluation&)> done) {
    auto result = std::make_shared<std::optional<vhost::browser::Evaluation>>();
    if (!browser.EvaluateExpression(
            GS::UniString(expression, CC_UTF8),
            [result](const vhost::browser::Evaluation& evaluation) { *result = evaluation; }))
        return session.Fail(EngineOff(browser));
    session.Await(
        [result, done = std::move(done)]() -> std::optional<bool> {
            if (!result->has_value()) return std::nullopt;
            return done(**result);
        },
        std::chrono::milliseconds(timeoutMs),
        [what, timeoutMs] {
            return "no answer from the page to " + what + " within " + std::to_string(timeoutMs) +
                   " ms";
        });
    return true;
}

DG::BrowserBase* EngineBrowser(Session& session, const std::string& title) {
    DG::BrowserBase* browser = vhost::ui::FindBrowser(GS::UniString(title, CC_UTF8));
    if (browser == nullptr) {
        session.Fail("no window \"" + title + "\" with a browser");
        return nullptr;
    }
    if (!browser->UsesEngine()) {
        session.Fail(EngineOff(*browser));
        return nullptr;
    }
    return browser;
}

// js <window> <expression> [timeout ms]: prints the JSON of the expression's value.
bool Js(Session& session, const ScriptLine& line) {
    std::string title, expression;
    if (!SplitTitle(line.text, 1, &title, &expression) || expression.empty())
        return session.Fail("js <window title> <expression> [timeout ms]");
    Int32 ms = kDefaultTimeoutMs;
    TakeTimeout(&expression, &ms);
    DG::BrowserBase* browser = EngineBrowser(session, title);
    if (browser == nullptr) return false;
    return AwaitEvaluation(session, *browser, session.ExpandNames(expression), ms, "the expression",
                           [&session](const vhost::browser::Evaluation& evaluation) {
                               if (!evaluation.ok) return session.Fail(evaluation.error);
                               session.Out() << "  js: " << evaluation.json << "\n";
                               return true;
                           });
}

// click <window> <element id>: clicks the element as a person would (a disabled one cannot be).
bool Click(Session& session, const ScriptLine& line) {
    std::string title, id;
    if (!SplitTitle(line.text, 1, &title, &id) || id.empty() ||
        id.find_first_of(" \t") != std::string::npos)
        return session.Fail("click <window title> <element id>");
    DG::BrowserBase* browser = EngineBrowser(session, title);
    if (browser == nullptr) return false;
    const std::string quoted = vhost::browser::JsonStringLiteral(id);
    const std::string expression =
        "(() => { const e = document.getElementById(" + quoted +
        "); if (!e) throw new Error('no element #' + " + quoted +
        "); if (e.disabled) throw new Error('#' + " + quoted +
        " + ' is disabled'); e.scrollIntoView({block: 'nearest'}); e.click(); return true; })()";
    return AwaitEvaluation(session, *browser, expression, kDefaultTimeoutMs, "the click",
                           [&session, id](const vhost::browser::Evaluation& evaluation) {
                               if (!evaluation.ok) return session.Fail(evaluation.error);
                               session.Out() << "  clicked #" << id << "\n";
                               return true;
                           });
}

// screenshot <window> <file.png>
bool Screenshot(Session& session, const ScriptLine& line) {
    std::string title, file;
    if (!SplitTitle(line.text, 1, &title, &file) || file.empty())
        return session.Fail("screenshot <window title> <file.png>");
    DG::BrowserBase* browser = EngineBrowser(session, title);
    if (browser == nullptr) return false;
    if (!browser->SaveScreenshot(file)) {
        const std::vector<std::string>& events = browser->GetRecord().events;
        const std::string why = !events.empty() && events.back().rfind("screenshot failed", 0) == 0
                                    ? " (" + events.back() + ")"
                                    : std::string();
        return session.Fail("no picture of \"" + title + "\" written to " + file + why);
    }
    session.Out() << "  screenshot: " << file << "\n";
    return true;
}

// A JSON text of a value JavaScript counts as false.
bool Falsy(const std::string& json) {
    return json == "false" || json == "0" || json == "null" || json == "undefined" ||
           json == "\"\"";
}

}  // namespace

// wait js <window> <expression> <timeout ms>: looks at the expression until its value is truthy.
// The window may open meanwhile; a throw counts as not yet (the last one is told at the end).
bool WaitForPageCondition(Session& session, const ScriptLine& line) {
    std::string title, expression;
    Int32 ms = 0;
    if (!SplitTitle(line.text, 2, &title, &expression) || !TakeTimeout(&expression, &ms))
        return session.Fail("wait js <window title> <expression> <timeout ms>");
    expression = session.ExpandNames(expression);
    struct Look {
        bool inFlight = false;
        bool seen = false;
        std::string last;  // what the last look gave
        std::chrono::steady_clock::time_point next{};
        std::string engineOff;
    };
    auto look = std::make_shared<Look>();
    session.Await(
        [&session, look, title, expression]() -> std::optional<bool> {
            if (look->seen) {
                session.Out() << "  seen\n";
                return true;
            }
            if (!look->engineOff.empty()) return session.Fail(look->engineOff);
            const auto now = std::chrono::steady_clock::now();
            if (look->inFlight || now < look->next) return std::nullopt;
            DG::BrowserBase* browser = vhost::ui::FindBrowser(GS::UniString(title, CC_UTF8));
            if (browser == nullptr) {
                look->last = "no window \"" + title + "\"";
                look->next = now + kPollInterval;
                return std::nullopt;
            }
            look->inFlight = true;
            const bool sent = browser->EvaluateExpression(
                GS::UniString(expression, CC_UTF8),
                [look](const vhost::browser::Evaluation& evaluation) {
                    look->inFlight = false;
                    look->next = std::chrono::steady_clock::now() + kPollInterval;
                    look->seen = evaluation.ok && !Falsy(evaluation.json);
                    look->last = evaluation.ok ? evaluation.json : evaluation.error;
                });
            if (!sent) look->engineOff = EngineOff(*browser);
            return std::nullopt;
        },
        std::chrono::milliseconds(ms),
        [look, expression, ms] {
            return "timed out after " + std::to_string(ms) + " ms waiting for " + expression +
                   " (last: " + (look->last.empty() ? "no answer" : look->last) + ")";
        });
    return true;
}

std::vector<Verb> EngineLines() {
    return {
        {.name = "js", .play = Js, .minWords = 3},
        {.name = "click", .play = Click, .minWords = 3},
        {.name = "screenshot", .play = Screenshot, .minWords = 3},
    };
}

}  // namespace devhost
