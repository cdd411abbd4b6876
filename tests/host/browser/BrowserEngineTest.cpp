// The browser control with a real engine: headless Chromium showing pages of the stand-in cloud
// over TLS on 127.0.0.1. One engine serves the whole program; the failure cases start their own.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../ChildProcess.hpp"
#include "../parent/KilledParent.hpp"
#include "Browser/detail/Engine.hpp"
#include "Browser/detail/EngineLimits.hpp"
#include "CloudServer.hpp"
#include "DG/Browser.hpp"
#include "DG/ModelessDialog.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/HostLog.hpp"
#include "JS/Array.hpp"
#include "JS/Object.hpp"
#include "JS/Value.hpp"
#include "JS/detail/Describe.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"

extern char** environ;

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using vhost::browser::Engine;
using vhost::browser::EngineOptions;

const std::chrono::milliseconds kWait = vhost::testing::Scaled(std::chrono::seconds(20));

std::filesystem::path ChromiumProgram() {
    return EngineOptions::FromEnvironment().program;
}

// Outside CI a machine without Chromium skips these tests; in CI they must run.
#define REQUIRE_CHROMIUM()                                                         \
    do {                                                                           \
        if (!std::filesystem::exists(ChromiumProgram())) {                         \
            const char* ci = std::getenv("CI");                                    \
            if (ci != nullptr && std::string(ci) == "true")                        \
                FAIL() << "CI needs the browser engine, but " << ChromiumProgram() \
                       << " is not installed (scripts/setup installs chromium)";   \
            GTEST_SKIP() << "browser engine tests skipped: " << ChromiumProgram()  \
                         << " is not installed (scripts/setup installs chromium)"; \
        }                                                                          \
    } while (false)

bool HasEvent(const DG::BrowserBase& browser, const std::string& part) {
    for (const std::string& event : browser.GetRecord().events)
        if (event.find(part) != std::string::npos) return true;
    return false;
}

// The test's own object: "echo" answers its argument, "nothing" answers no value, "fail" throws,
// "report" keeps what the page reports.
struct Probe {
    GS::Ref<JS::Object> object{new JS::Object("Probe")};
    std::vector<GS::Ref<JS::Base>> echoed;
    std::vector<GS::Ref<JS::Base>> reports;

    Probe() {
        Add("echo", [this](GS::Ref<JS::Base> argument) {
            echoed.push_back(argument);
            return argument;
        });
        Add("nothing", [](GS::Ref<JS::Base>) { return GS::Ref<JS::Base>(); });
        Add("fail", [](GS::Ref<JS::Base>) -> GS::Ref<JS::Base> {
            throw GS::GeneralException(GS::UniString("it \"failed\"\n\u2028", CC_UTF8));
        });
        Add("report", [this](GS::Ref<JS::Base> argument) {
            reports.push_back(argument);
            return GS::Ref<JS::Base>(new JS::Value(true));
        });
    }
    void Add(const char* name, JS::Function::Callable callable) {
        object->AddItem(GS::Ref<JS::Function>(new JS::Function(name, std::move(callable))));
    }
};

GS::Ref<JS::Base> Item(const GS::Ref<JS::Base>& object, const char* name) {
    const auto* o = dynamic_cast<const JS::Object*>(object.Get());
    return o != nullptr ? o->GetItem(name) : GS::Ref<JS::Base>();
}

std::string DescribeItem(const GS::Ref<JS::Base>& object, const char* name) {
    return JS::Describe(Item(object, name));
}

// A script that calls the binding directly with a call whose argument is `depth` arrays deep.
std::string DeepCallScript(int depth) {
    const std::string n = std::to_string(depth);
    return "__vhostCall('{\"id\": 1, \"object\": \"Probe\", \"function\": \"echo\", "
           "\"argument\": ' + '['.repeat(" +
           n + ") + ']'.repeat(" + n + ") + '}')";
}

class BrowserEngineTest : public vhost::testing::HostTest {
protected:
    static void SetUpTestSuite() {
        cloud_ = new vessik::cloud::CloudServer();
        cloud_->Start();
        if (!std::filesystem::exists(ChromiumProgram())) return;
        EngineOptions options = EngineOptions::FromEnvironment();
        options.trustedCaPem = cloud_->Ca().CaCertificatePem();
        try {
            engine_ = new std::shared_ptr<Engine>(Engine::Start(options));
        } catch (const GS::GSException& e) {
            startFailure_ = e.GetMessage().ToUtf8();
        }
    }
    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
        delete cloud_;
        cloud_ = nullptr;
    }

    void SetUp() override {
        HostTest::SetUp();
        REQUIRE_CHROMIUM();
        ASSERT_NE(engine_, nullptr) << "the browser engine did not start: " << startFailure_;
        vhost::browser::UseEngine(*engine_);
        window_ = std::make_unique<DG::ModelessDialog>(InvalidResModule, 1, InvalidResModule);
        browser_ = std::make_unique<DG::Browser>(*window_, 1);
        ASSERT_TRUE(browser_->UsesEngine()) << browser_->GetRecord().events.back();
        browser_->RegisterJSObject(probe_.object);
    }
    void TearDown() override {
        browser_.reset();
        window_.reset();
        vhost::browser::UseEngine(nullptr);
        HostTest::TearDown();
    }

    std::string PageUrl(const std::string& name) const { return cloud_->PagesUrl() + "/" + name; }

    void Load(const std::string& name) {
        const Int32 loads = browser_->GetRecord().pageLoads;
        browser_->LoadURL(GS::UniString(PageUrl(name), CC_UTF8));
        ASSERT_TRUE(Loop().RunUntil([&] { return browser_->GetRecord().pageLoads > loads; }, kWait))
            << "no page load of " << name;
    }

    // Runs `script` in the page and waits for the page's next report.
    GS::Ref<JS::Base> Report(const std::string& script) {
        const std::size_t before = probe_.reports.size();
        EXPECT_TRUE(browser_->ExecuteJS(GS::UniString(script, CC_UTF8))) << script;
        const bool reported =
            Loop().RunUntil([&] { return probe_.reports.size() > before; }, kWait);
        EXPECT_TRUE(reported) << "no report after " << script;
        return reported ? probe_.reports.back() : GS::Ref<JS::Base>();
    }

    static vessik::cloud::CloudServer* cloud_;
    static std::shared_ptr<Engine>* engine_;
    static std::string startFailure_;

    Probe probe_;
    std::unique_ptr<DG::ModelessDialog> window_;
    std::unique_ptr<DG::Browser> browser_;
};

vessik::cloud::CloudServer* BrowserEngineTest::cloud_ = nullptr;
std::shared_ptr<Engine>* BrowserEngineTest::engine_ = nullptr;
std::string BrowserEngineTest::startFailure_;

struct ArgumentCase {
    const char* label;
    const char* argument;  // JavaScript, or nullptr for a call without an argument
    const char* seen;      // JS::Describe of what the host function received
    int type;              // the JS::Value type received, or -1 when not a plain value
    bool same;             // the answer equals the argument, in the page
};

TEST_F(BrowserEngineTest, PageCallsCarryEveryArgumentKindToTheHostAndTheAnswerBack) {
    const ArgumentCase cases[] = {
        {"none", nullptr, "no value", -1, true},
        {"undefined", "undefined", "undefined", JS::Value::UNDEFINED, true},
        {"awkward text", R"("q\"b\\s 'é' 𝄞 \u2028\u2029 </script> ${x}")",
         "\"q\\\"b\\\\s 'é' 𝄞 \u2028\u2029 </script> ${x}\"", JS::Value::STRING, true},
        {"lone surrogates", R"("a\ud800b\udc00")", "\"a\uFFFDb\uFFFD\"", JS::Value::STRING, false},
        {"text with a zero", R"("a\u0000b\u0000")", R"("a\u0000b\u0000")", JS::Value::STRING, true},
        {"integer", "-2147483648", "-2147483648", JS::Value::INTEGER, true},
        {"beyond Int32", "2147483648", "2147483648", JS::Value::DOUBLE, true},
        {"fraction", "1.5", "1.5", JS::Value::DOUBLE, true},
        {"boolean", "true", "true", JS::Value::BOOL, true},
        {"null", "null", "null", JS::Value::NULLTYPE, true},
        {"array of ints", "[3, 5, 3]", "[3, 5, 3]", -1, true},
        {"array with a hole", "[1, , 'x']", "[1, , \"x\"]", -1, true},
        {"object", R"({a: 1, b: "x", c: [true, null], "__proto__": 2})",
         R"({"a": 1, "b": "x", "c": [true, null]})", -1, true},
        {"own __proto__ key", R"(JSON.parse('{"__proto__": {"k": "v"}}'))",
         R"({"__proto__": {"k": "v"}})", -1, true},
    };
    Load("probe.html");
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string call =
            c.argument == nullptr ? "probe('Probe', 'echo', false)"
                                  : std::string("probe('Probe', 'echo', true, ") + c.argument + ")";
        const std::size_t echoes = probe_.echoed.size();
        const GS::Ref<JS::Base> report = Report(call);
        ASSERT_EQ(probe_.echoed.size(), echoes + 1);
        const GS::Ref<JS::Base>& seen = probe_.echoed.back();
        EXPECT_EQ(JS::Describe(seen), c.seen);
        if (c.type >= 0) {
            const auto* value = dynamic_cast<const JS::Value*>(seen.Get());
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(value->GetType(), c.type);
        }
        EXPECT_EQ(DescribeItem(report, "ok"), "true");
        EXPECT_EQ(DescribeItem(report, "isPromise"), "true");
        EXPECT_EQ(DescribeItem(report, "same"), c.same ? "true" : "false")
            << "answer in the page: " << DescribeItem(report, "answer");
    }
}

TEST_F(BrowserEngineTest, NoValueResolvesAThrownFunctionRejectsAndLateObjectsAppear) {
    Load("probe.html");
    GS::Ref<JS::Base> report = Report("probe('Probe', 'nothing', true, 1)");
    EXPECT_EQ(DescribeItem(report, "ok"), "true");
    EXPECT_EQ(DescribeItem(report, "kind"), "\"undefined\"");

    report = Report("probe('Probe', 'fail', false)");
    EXPECT_EQ(DescribeItem(report, "ok"), "false");
    EXPECT_EQ(DescribeItem(report, "message"), "\"it \\\"failed\\\"\\n\u2028\"");
    ASSERT_FALSE(browser_->GetRecord().calls.empty());

    // An object registered after the page loaded is there at once, and in the next document.
    GS::Ref<JS::Object> late(new JS::Object("Late"));
    late->AddItem(GS::Ref<JS::Function>(new JS::Function("twice", [](GS::Ref<JS::Base> argument) {
        const auto* value = dynamic_cast<const JS::Value*>(argument.Get());
        return GS::Ref<JS::Base>(new JS::Value(static_cast<Int32>(value->GetInteger() * 2)));
    })));
    browser_->RegisterJSObject(late);
    report = Report("Late.twice(21).then((v) => Probe.report(v))");
    EXPECT_EQ(JS::Describe(report), "42");
    Load("probe.html");
    report = Report("Late.twice(4).then((v) => Probe.report(v))");
    EXPECT_EQ(JS::Describe(report), "8");
}

TEST_F(BrowserEngineTest, OnlyTheTopFrameReachesTheObjectsAndMalformedCallsAreRefused) {
    Load("frame.html");
    ASSERT_TRUE(
        browser_->ExecuteJS("window.inner = document.getElementById('inner').contentWindow;"));
    ASSERT_TRUE(Loop().RunUntil(
        [&] {
            return JS::Describe(Report("Probe.report(inner.document.readyState)")) ==
                   "\"complete\"";
        },
        kWait));
    // The frame has no objects of its own, and its direct use of the binding is refused.
    EXPECT_EQ(JS::Describe(Report("Probe.report(typeof inner.Probe)")), "\"undefined\"");
    browser_->ExecuteJS(
        R"(inner.__vhostCall(JSON.stringify({id: 1, object: 'Probe', function: 'echo', argument: ['s', 'x']})))");
    ASSERT_TRUE(Loop().RunUntil([&] { return HasEvent(*browser_, "call refused"); }, kWait));
    // Malformed calls from the top frame are refused, and the page's promise is rejected.
    browser_->ExecuteJS("__vhostCall('not json')");
    ASSERT_TRUE(Loop().RunUntil([&] { return HasEvent(*browser_, "malformed page call"); }, kWait));
    // A call nested 200,000 deep is refused before it is read any deeper than the bound.
    browser_->ExecuteJS(DeepCallScript(200000));
    ASSERT_TRUE(Loop().RunUntil([&] { return HasEvent(*browser_, "nested too deeply"); }, kWait));
    const GS::Ref<JS::Base> rejected = Report(
        R"(__vhostBridge.call('Probe', 'echo', [{toJSON() { throw new Error('x'); }, get a() { throw new Error('getter'); }}]).then(() => Probe.report('resolved'), (e) => Probe.report(e.message)))");
    EXPECT_EQ(JS::Describe(rejected), "\"getter\"");
    EXPECT_TRUE(probe_.echoed.empty());
    // The bound leaves room for every value the page's own encoder sends: objects 64 deep.
    const GS::Ref<JS::Base> deepest = Report(
        R"(Probe.echo(JSON.parse('{"a":'.repeat(64) + '1' + '}'.repeat(64))).then((v) => Probe.report(JSON.stringify(v).length)))");
    EXPECT_EQ(JS::Describe(deepest), "385");
}

TEST_F(BrowserEngineTest, ScriptsRunInThePageAndReloadLoadsItAgain) {
    std::vector<std::string> loaded;
    vhost::ui::OnPageLoad(
        [&](DG::BrowserBase&, const GS::UniString& url) { loaded.push_back(url.ToUtf8()); });
    Load("probe.html");
    EXPECT_TRUE(browser_->ExecuteJS("document.title = 'changed'; window.mark = 7;"));
    EXPECT_EQ(JS::Describe(Report("Probe.report([document.title, window.mark])")),
              "[\"changed\", 7]");
    // A script that throws was still taken by the engine; the throw is recorded.
    EXPECT_TRUE(browser_->ExecuteJS("throw new Error('boom')"));
    EXPECT_TRUE(HasEvent(*browser_, "script failed: the script threw: Error: boom"));

    const Int32 loads = browser_->GetRecord().pageLoads;
    browser_->Reload();
    ASSERT_TRUE(Loop().RunUntil([&] { return browser_->GetRecord().pageLoads > loads; }, kWait));
    EXPECT_EQ(JS::Describe(Report("Probe.report(window.mark === undefined)")), "true");
    EXPECT_EQ(loaded, std::vector<std::string>(2, PageUrl("probe.html")));
}

// A page that goes leaves nothing queued for it: what its engine still tells about it meanwhile
// would do nothing, and a task left behind makes a host's run end differently from the last.
// The page says something while its close waits for it: it is busy when the close asks for
// its round trip, and speaks just before it answers.
TEST_F(BrowserEngineTest, APageThatGoesLeavesNoTaskBehind) {
    Load("probe.html");
    Loop().RunUntilIdle();
    const std::string busy =
        std::to_string(vhost::testing::Scaled(std::chrono::seconds(1)).count());
    ASSERT_TRUE(browser_->ExecuteJS(
        GS::UniString("setTimeout(() => { const end = performance.now() + " + busy +
                          "; while (performance.now() < end) {} console.log('last words'); }, 0)",
                      CC_UTF8)));
    const USize queued = Loop().GetPendingCount();
    browser_.reset();
    EXPECT_EQ(Loop().GetPendingCount(), queued);
}

// The value of an expression comes back as JSON, after its Promise settled, even when the page
// waits for a host function on the way; a throw or a rejection comes back as the error.
TEST_F(BrowserEngineTest, EvaluatingAnExpressionAnswersItsValueAsJson) {
    Load("probe.html");
    struct Case {
        const char* expression;
        bool ok;
        const char* jsonOrError;  // the JSON, or a part of the error
    };
    const Case cases[] = {
        {"1 + 2", true, "3"},
        {"({a: [1, 'x'], b: null})", true, R"({"a":[1,"x"],"b":null})"},
        {"undefined", true, "undefined"},
        {"() => 1", true, "undefined"},
        {"Probe.echo('round trip') // a trailing comment", true, "\"round trip\""},
        {"Probe.nothing()", true, "undefined"},
        {"Probe.fail()", false, "the page threw: Error: it \"failed\""},
        {"(() => { throw new Error('boom'); })()", false, "Error: boom"},
        {"no such thing", false, "SyntaxError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        std::optional<vhost::browser::Evaluation> result;
        ASSERT_TRUE(browser_->EvaluateExpression(
            GS::UniString(c.expression, CC_UTF8),
            [&](const vhost::browser::Evaluation& evaluation) { result = evaluation; }));
        ASSERT_TRUE(Loop().RunUntil([&] { return result.has_value(); }, kWait));
        EXPECT_EQ(result->ok, c.ok) << result->error;
        if (c.ok)
            EXPECT_EQ(result->json, c.jsonOrError);
        else
            EXPECT_THAT(result->error, HasSubstr(c.jsonOrError));
    }
    // A control of the recording backend cannot evaluate.
    vhost::browser::UseEngine(nullptr);
    DG::Browser recording(*window_, 2);
    ASSERT_FALSE(recording.UsesEngine());
    EXPECT_FALSE(recording.EvaluateExpression("1", [](const vhost::browser::Evaluation&) {
        ADD_FAILURE() << "no result without an engine";
    }));
}

// A window loads its page and reloads it at once: the page asked for is shown, not the reload
// of the document before it (which would abort the load).
TEST_F(BrowserEngineTest, AReloadBeforeThePageIsShownLoadsThePageAskedFor) {
    browser_->LoadURL(GS::UniString(PageUrl("probe.html"), CC_UTF8));
    browser_->Reload();
    ASSERT_TRUE(Loop().RunUntil([&] { return browser_->GetRecord().pageLoads > 0; }, kWait));
    EXPECT_EQ(JS::Describe(Report("Probe.report(location.pathname)")), "\"/pages/probe.html\"");
}

TEST_F(BrowserEngineTest, ThePagesOwnNavigationAsksTheUrlChangeHandlers) {
    std::vector<std::string> asked;
    bool allow = false;
    browser_->SubscribeURLChange([&](const DG::BrowserBase&, const DG::BrowserURLChangeArg& arg) {
        asked.push_back(arg.previousUrl.ToUtf8() + " -> " + arg.url.ToUtf8());
        return allow;
    });
    Load("probe.html");
    ASSERT_EQ(asked.size(), 1u);  // the add-on's own load: told, the answer not used

    // Refused: the page stays where it is.
    browser_->ExecuteJS("document.getElementById('away').click()");
    ASSERT_TRUE(Loop().RunUntil([&] { return HasEvent(*browser_, "navigation refused"); }, kWait));
    EXPECT_EQ(asked.back(), PageUrl("probe.html") + " -> " + PageUrl("other.html"));
    EXPECT_EQ(JS::Describe(Report("Probe.report(location.pathname)")), "\"/pages/probe.html\"");

    // Allowed: it goes, and the page load follows.
    allow = true;
    const Int32 loads = browser_->GetRecord().pageLoads;
    browser_->ExecuteJS("document.getElementById('away').click()");
    ASSERT_TRUE(Loop().RunUntil([&] { return browser_->GetRecord().pageLoads > loads; }, kWait));
    EXPECT_EQ(browser_->GetURL().ToUtf8(), PageUrl("other.html"));
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(BrowserEngineTest, DeletingCookiesEmptiesTheEnginesJar) {
    Load("other.html");  // sets a cookie
    Load("probe.html");
    EXPECT_EQ(JS::Describe(Report("Probe.report(document.cookie)")), "\"visited=1\"");
    browser_->DeleteAllCookies();
    EXPECT_EQ(browser_->GetRecord().cookieDeletions, 1);
    EXPECT_EQ(JS::Describe(Report("Probe.report(document.cookie)")), "\"\"");
}

// The test pages' journal (acapi-pages.js) is shared by pages in other processes; an entry one
// page makes while another is between reading the journal and writing it back must be kept. The
// second page is held, its thread busy, from before its entry until the first page has made its
// own (a cookie says so: a busy page still reads cookies, but takes in nothing of the storage
// others changed meanwhile); then it makes its entry in the same task. A journal read, changed and
// written back there writes back what it read before the first page's entry, every time.
TEST_F(BrowserEngineTest, ThePagesJournalKeepsAnEntryMadeWhileAnotherPageHeldItsCopy) {
    DG::ModelessDialog otherWindow(InvalidResModule, 2, InvalidResModule);
    DG::Browser other(otherWindow, 1);
    ASSERT_TRUE(other.UsesEngine()) << other.GetRecord().events.back();
    const auto evaluate = [this](DG::BrowserBase& browser, const std::string& expression) {
        std::optional<vhost::browser::Evaluation> result;
        if (!browser.EvaluateExpression(GS::UniString(expression),
                                        [&](const vhost::browser::Evaluation& e) { result = e; }))
            return std::string("<no engine>");
        if (!Loop().RunUntil([&] { return result.has_value(); }, kWait))
            return std::string("<no answer>");
        return result->ok ? result->json : "<failed: " + result->error + ">";
    };
    const auto until = [&](DG::BrowserBase& browser, const std::string& expression) {
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (evaluate(browser, expression) != "true")
            if (std::chrono::steady_clock::now() > end) return false;
        return true;
    };
    // Both pages with the journal's script and a page object of their own that answers at once.
    for (DG::BrowserBase* browser :
         {static_cast<DG::BrowserBase*>(browser_.get()), static_cast<DG::BrowserBase*>(&other)}) {
        const Int32 loads = browser->GetRecord().pageLoads;
        browser->LoadURL(GS::UniString(PageUrl("probe.html")));
        ASSERT_TRUE(Loop().RunUntil([&] { return browser->GetRecord().pageLoads > loads; }, kWait));
        ASSERT_EQ(evaluate(*browser,
                           "(() => { document.head.append(Object.assign("
                           "document.createElement('script'), {src: 'acapi-pages.js'})); "
                           "window.ACAPI = {first: () => 1, second: () => 2}; return true; })()"),
                  "true");
        ASSERT_TRUE(until(*browser, "typeof Pages === 'object'"));
    }
    ASSERT_EQ(evaluate(*browser_,
                       "(() => { localStorage.clear(); for (const c of ['journalHeld', "
                       "'journalWritten']) document.cookie = c + '=; max-age=0; path=/'; "
                       "return true; })()"),
              "true");
    const std::string holdMs = std::to_string(kWait.count());
    ASSERT_EQ(evaluate(other,
                       "(() => { setTimeout(() => { void localStorage.length;"
                       "document.cookie = 'journalHeld=1; path=/';"
                       "const end = Date.now() + " +
                           holdMs +
                           ";"
                           "while (!document.cookie.includes('journalWritten=1') && Date.now() < "
                           "end) {}"
                           "window.heldUntilWritten = document.cookie.includes('journalWritten=1');"
                           "Pages.call('second'); }, 0); return true; })()"),
              "true");
    ASSERT_TRUE(until(*browser_, "document.cookie.includes('journalHeld=1')"));
    ASSERT_EQ(evaluate(*browser_,
                       "Pages.call('first').then(() => { document.cookie = 'journalWritten=1; "
                       "path=/'; return true; })"),
              "true");
    ASSERT_TRUE(until(other, "__calls('second').length === 1"));
    // Held from before its entry until the first page's was made: in one process the pages
    // could not interleave, and the test would show nothing.
    ASSERT_EQ(evaluate(other, "window.heldUntilWritten"), "true");
    const std::string both =
        "JSON.stringify(__journal().map(e => e.fn).sort()) === "
        "'[\"first\",\"second\"]'";
    EXPECT_TRUE(until(*browser_, both)) << evaluate(*browser_, "__journal()");
    EXPECT_TRUE(until(other, both)) << evaluate(other, "__journal()");
}

TEST_F(BrowserEngineTest, ScreenshotIsAPngOfThePage) {
    Load("probe.html");
    const std::vector<unsigned char> png = browser_->CaptureScreenshot();
    ASSERT_FALSE(png.empty());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    EXPECT_EQ(image.width, 1280u);  // the engine's window, for a control without a size
    EXPECT_GT(image.height, 600u);
    // The page is mostly white, with its dark heading text somewhere.
    bool dark = false;
    for (std::size_t i = 0; i + 2 < pixels.size(); i += 3)
        dark = dark || (pixels[i] < 64 && pixels[i + 1] < 64 && pixels[i + 2] < 64);
    EXPECT_TRUE(dark);

    // A control with a size shows the page at that size.
    browser_->Resize(400, 300);
    std::vector<unsigned char> sized = browser_->CaptureScreenshot();
    png_image sizedImage{};
    sizedImage.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&sizedImage, sized.data(), sized.size()));
    png_image_free(&sizedImage);
    EXPECT_EQ(sizedImage.width, 400u);
    EXPECT_EQ(sizedImage.height, 300u);
}

TEST_F(BrowserEngineTest, TheRunsAuthorityIsTrustedAndCertificatesAreStillChecked) {
    // Loads `url` and answers the failure the control recorded for that address ("" when the
    // page loaded). The engine reports a refused certificate either with its net error or by
    // showing its own error page.
    const auto loadFailure = [&](const std::string& url) {
        const std::size_t seen = browser_->GetRecord().events.size();
        const Int32 loads = browser_->GetRecord().pageLoads;
        browser_->LoadURL(GS::UniString(url, CC_UTF8));
        std::string failure;
        Loop().RunUntil(
            [&] {
                const auto& events = browser_->GetRecord().events;
                for (std::size_t i = seen; i < events.size() && failure.empty(); ++i)
                    if (events[i].starts_with("load failed " + url + ": ")) failure = events[i];
                return !failure.empty() || browser_->GetRecord().pageLoads > loads;
            },
            kWait);
        return failure;
    };
    vessik::cloud::CloudServer foreign;  // another authority
    foreign.Start();
    vessik::cloud::CloudServerOptions selfSignedOptions;
    selfSignedOptions.leaf = vessik::cloud::LeafKind::SelfSigned;
    vessik::cloud::CloudServer selfSigned(selfSignedOptions);
    selfSigned.Start();
    EXPECT_NE(loadFailure(foreign.PagesUrl() + "/probe.html"), "");
    EXPECT_NE(loadFailure(selfSigned.PagesUrl() + "/probe.html"), "");
    EXPECT_EQ(foreign.RequestCount() + selfSigned.RequestCount(), 0u);

    // The run's own authority signs them, but the name or the dates are wrong.
    // (The engine shows its error page for these, which the control reports as such.)
    for (const vessik::cloud::LeafKind leaf :
         {vessik::cloud::LeafKind::WrongName, vessik::cloud::LeafKind::Expired}) {
        SCOPED_TRACE(std::string(vessik::cloud::ToString(leaf)));
        cloud_->SetLeaf(leaf);
        cloud_->CloseIdleConnections();  // the engine's kept connections saw the good one
        const std::size_t requests = cloud_->RequestCount();
        const Int32 loads = browser_->GetRecord().pageLoads;
        EXPECT_NE(loadFailure(PageUrl("probe.html") + "?" + std::string(ToString(leaf))), "");
        EXPECT_EQ(cloud_->RequestCount(), requests);
        EXPECT_EQ(browser_->GetRecord().pageLoads, loads);
    }
    cloud_->SetLeaf(vessik::cloud::LeafKind::Good);
    cloud_->CloseIdleConnections();
    EXPECT_EQ(loadFailure(PageUrl("probe.html")), "");
    EXPECT_EQ(JS::Describe(Report("Probe.report(location.protocol)")), "\"https:\"");
}

// --- failures of the engine itself: each starts its own ---

class BrowserEngineFailureTest : public vhost::testing::HostTest {
protected:
    void TearDown() override {
        vhost::browser::UseEngine(nullptr);
        HostTest::TearDown();
    }
};

TEST_F(BrowserEngineFailureTest, AnEngineThatCannotStartIsReportedWithItsCause) {
    EngineOptions missing;
    missing.program = "/nonexistent/chromium";
    try {
        Engine::Start(missing);
        FAIL() << "started";
    } catch (const GS::GSException& e) {
        EXPECT_THAT(e.GetMessage().ToUtf8(), HasSubstr("cannot be started: No such file"));
    }
    EngineOptions badAuthority;  // refused before any engine starts
    badAuthority.program = "/bin/true";
    badAuthority.trustedCaPem = "-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n";
    try {
        Engine::Start(badAuthority);
        FAIL() << "started";
    } catch (const GS::GSException& e) {
        EXPECT_THAT(e.GetMessage().ToUtf8(), HasSubstr("trust store: certutil -A failed"));
    }
    EngineOptions quits;
    quits.program = "/bin/false";
    quits.startTimeout = kWait;
    try {
        Engine::Start(quits);
        FAIL() << "started";
    } catch (const GS::GSException& e) {
        EXPECT_THAT(e.GetMessage().ToUtf8(),
                    HasSubstr("ended before it listened: exited with status 1"));
    }
}

// Starts an engine whose program is the shell script `body`, written to `program`, with the start
// limit `limit`; answers the failure's text ("started" when it started).
std::string StartFailureOf(const std::filesystem::path& program, const std::string& body,
                           std::chrono::milliseconds limit) {
    std::ofstream(program) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EngineOptions options;
    options.program = program;
    options.startTimeout = limit;
    try {
        Engine::Start(options);
    } catch (const GS::GSException& e) {
        return e.GetMessage().ToUtf8();
    }
    return "started";
}

// An engine that says why it quits before it listens: the failure names the program and gives
// what it wrote to its standard error.
TEST_F(BrowserEngineFailureTest, AnEngineThatQuitsIsNamedWithItsLastErrorOutput) {
    const std::filesystem::path program = Root() / "quitting engine";
    EXPECT_THAT(StartFailureOf(program, "echo 'engine: no display to open' >&2\nexit 1\n", kWait),
                HasSubstr("the browser engine " + program.string() +
                          " ended before it listened: exited with status 1; last error "
                          "output:\n  engine: no display to open"));
}

// The engine's limits are figures for a machine at rest times VESSIK_TEST_TIME_SCALE (a number
// from 1 to 100, fractions allowed; anything else counts as 1), so that a person can give a busy
// machine more time; the failure a limit ends says how.
TEST(BrowserEngineLimitsTest, LimitsFollowTheTimeScale) {
    using std::chrono::milliseconds;
    const struct {
        const char* text;
        double scale;
    } rows[] = {{nullptr, 1}, {"1", 1},  {"2.5", 2.5}, {"100", 100}, {"0.5", 1},
                {"100.5", 1}, {"4x", 1}, {"", 1},      {"-3", 1},    {"3", 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text != nullptr ? row.text : "(unset)");
        EXPECT_EQ(vhost::testing::TimeScaleOf(row.text), row.scale);
        const vhost::browser::EngineLimits limits =
            vhost::browser::EngineLimitsAt(vhost::testing::TimeScaleOf(row.text));
        EXPECT_EQ(limits.start, milliseconds(static_cast<long>(30000 * row.scale)));
        EXPECT_EQ(limits.command, milliseconds(static_cast<long>(15000 * row.scale)));
        EXPECT_EQ(limits.pageClose, milliseconds(static_cast<long>(10000 * row.scale)));
    }
    // An engine started here gets this process's scale (2 in the sanitizer builds' runs).
    const double scale = vhost::testing::TimeScale();
    const EngineOptions options = EngineOptions::FromEnvironment();
    EXPECT_EQ(options.startTimeout, milliseconds(static_cast<long>(30000 * scale)));
    EXPECT_EQ(options.commandTimeout, milliseconds(static_cast<long>(15000 * scale)));
    EXPECT_EQ(EngineOptions{}.commandTimeout, options.commandTimeout);
}

// An engine that never names its DevTools port fails at the start limit, naming the setting that
// raises it.
TEST_F(BrowserEngineFailureTest, AnEngineThatNeverListensFailsAtItsLimitNamingTheSetting) {
    EXPECT_THAT(StartFailureOf(Root() / "silent engine", "exec sleep 600\n",
                               std::chrono::milliseconds(300)),
                HasSubstr("did not name its DevTools port within 300 ms (the browser engine's "
                          "limits are their base times VESSIK_TEST_TIME_SCALE, now "));
}

TEST_F(BrowserEngineFailureTest, AStalledOrKilledEngineFailsCallsWithTheCause) {
    REQUIRE_CHROMIUM();
    std::shared_ptr<Engine> engine = Engine::Start(EngineOptions::FromEnvironment());
    const std::filesystem::path profile = engine->ProfileDir();
    vhost::browser::UseEngine(engine);
    {
        DG::ModelessDialog window(InvalidResModule, 1, InvalidResModule);
        DG::Browser browser(window, 1);
        ASSERT_TRUE(browser.UsesEngine()) << browser.GetRecord().events.back();
        EXPECT_TRUE(browser.ExecuteJS("1 + 1"));

        // Stopped: the command times out, and says so.
        engine->SetCommandTimeout(std::chrono::milliseconds(1500));
        ASSERT_EQ(::kill(-engine->ProcessGroup(), SIGSTOP), 0);
        EXPECT_FALSE(browser.ExecuteJS("2 + 2"));
        EXPECT_TRUE(HasEvent(browser,
                             "no reply to Runtime.evaluate within 1500 ms (the browser engine's "
                             "limits are their base times VESSIK_TEST_TIME_SCALE"));

        // Killed: every page hears why, and calls fail at once.
        ASSERT_EQ(::kill(-engine->ProcessGroup(), SIGKILL), 0);
        ASSERT_TRUE(Loop().RunUntil([&] { return HasEvent(browser, "engine failed"); }, kWait));
        EXPECT_TRUE(HasEvent(browser, "killed by signal 9 (SIGKILL)"));
        EXPECT_FALSE(browser.ExecuteJS("3 + 3"));
        EXPECT_THAT(engine->Failure(), HasSubstr("killed by signal 9"));
    }
    // The last user gone, the engine's process and profile go too.
    vhost::browser::UseEngine(nullptr);
    engine.reset();
    EXPECT_FALSE(std::filesystem::exists(profile.parent_path()));
}

// --- the engine ends with devhost, however devhost ends ---

struct ProcessInfo {
    pid_t pid = 0;
    pid_t parent = 0;
    pid_t group = 0;
    char state = '?';
};

// Every process of the machine, from /proc.
std::vector<ProcessInfo> Processes() {
    std::vector<ProcessInfo> processes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        // "pid (name) state parent group ...": the name may hold blanks and parentheses.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        ProcessInfo info;
        std::istringstream fields(stat.substr(close + 1));
        fields >> info.state >> info.parent >> info.group;
        info.pid = static_cast<pid_t>(std::atoi(stat.c_str()));
        if (fields) processes.push_back(info);
    }
    return processes;
}

// Processes of the group that still run (a zombie waits for its reaper only).
std::size_t RunningInGroup(pid_t group) {
    std::size_t running = 0;
    for (const ProcessInfo& process : Processes())
        if (process.group == group && process.state != 'Z') ++running;
    return running;
}

// Polls (bounded) until `done`.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST_F(BrowserEngineFailureTest,
       DevhostKilledBySigkillTakesItsEngineAlongAndLivedThroughADeepCall) {
    REQUIRE_CHROMIUM();
    // The test add-on's dialog shows a page in the engine; the page sends a call nested 200,000
    // deep, then answers once more; the screenshot tells the test that every line so far passed,
    // and devhost waits to be killed.
    const std::filesystem::path shot = Root() / "alive.png";
    const std::string script =
        "project-event new\n"
        "js \"Test Dialog\" typeof __vhostCall\n"
        "js \"Test Dialog\" (" +
        DeepCallScript(200000) +
        ", 'sent')\n"
        "wait debug nested too deeply 60000\n"
        "js \"Test Dialog\" (2 + 2)\n"
        "screenshot \"Test Dialog\" " +
        shot.string() +
        "\n"
        "wait debug never written 100000\n";
    const std::filesystem::path scriptFile = Root() / "session.txt";
    std::ofstream(scriptFile) << script;
    const std::filesystem::path transcript = Root() / "transcript.txt";

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
    environment.push_back("VESSIK_HOST_BROWSER=chromium");
    // The dialog's loop outlasts the script's last wait, and ends a script that failed.
    environment.push_back("VESSIK_HOST_STALL_MS=120000");
    const int transcriptFile =
        ::open(transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(transcriptFile, 0);
    const pid_t devhost =
        vhost::testing::StartChild({VK_DEVHOST_PATH, VK_TEST_ADDON_PATH, scriptFile.string()},
                                   &environment, {transcriptFile, transcriptFile});
    ::close(transcriptFile);
    ASSERT_GT(devhost, 0);
    const auto readTranscript = [&] {
        std::ifstream in(transcript);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    int status = 0;
    const bool alive = PollUntil(
        [&] { return std::filesystem::exists(shot) || ::waitpid(devhost, &status, WNOHANG) != 0; },
        std::chrono::seconds(300));
    const bool reachedTheEnd = std::filesystem::exists(shot);
    // The engine's group: that of devhost's children outside devhost's own group.
    std::set<pid_t> groups;
    for (const ProcessInfo& process : Processes())
        if (process.parent == devhost && process.group != ::getpgid(devhost))
            groups.insert(process.group);
    ::kill(devhost, SIGKILL);
    ::waitpid(devhost, &status, 0);
    ASSERT_TRUE(alive && reachedTheEnd) << "devhost did not reach the end of its script:\n"
                                        << readTranscript();
    ASSERT_FALSE(groups.empty()) << "no engine process found";
    for (const pid_t group : groups) {
        EXPECT_TRUE(PollUntil([&] { return RunningInGroup(group) == 0; }, kWait))
            << RunningInGroup(group) << " engine processes of group " << group << " left running";
        if (RunningInGroup(group) != 0) ::kill(-group, SIGKILL);
    }
}

// A temporary folder of `length` characters (a shorter one where the system's is longer), made
// fresh, with a name starting "vk-".
std::filesystem::path MakeTemporaryFolder(std::size_t length) {
    const std::string base = std::filesystem::temp_directory_path().string() + "/vk-";
    const std::size_t fixed = base.size() + 6;  // the "XXXXXX" mkdtemp fills in
    std::string pattern = base + std::string(length > fixed ? length - fixed : 0, 'p') + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

TEST_F(BrowserEngineFailureTest, DevhostAndItsEngineEndWithTheTestProgramThatStartedThem) {
    REQUIRE_CHROMIUM();
    // A test program killed while its devhost shows a page (ctest's time-out) leaves neither
    // devhost nor the engine running behind it, nor anything of the engine's in the temporary
    // folder (its profile, its home, its own temporary files, its socket's folder), whether the
    // engine's socket fits under a temporary folder of its own (a short TMPDIR) or it keeps
    // devhost's (50 characters: the socket's folder is then made there). Another engine's
    // socket folder there stays.
    // The screenshot tells the test that the engine has shown the page.
    for (const std::size_t length : {std::size_t{20}, std::size_t{50}}) {
        SCOPED_TRACE("TMPDIR of " + std::to_string(length) + " characters");
        const std::filesystem::path scriptFile = Root() / "session.txt";
        const std::filesystem::path shot = Root() / ("shown-" + std::to_string(length) + ".png");
        std::ofstream(scriptFile) << "project-event new\n"
                                     "js \"Test Dialog\" (1 + 1)\n"
                                     "screenshot \"Test Dialog\" "
                                  << shot.string()
                                  << "\n"
                                     "wait debug never written 600000\n";
        const std::filesystem::path temporary = MakeTemporaryFolder(length);
        ASSERT_FALSE(temporary.empty()) << std::strerror(errno);
        struct Remove {
            std::filesystem::path folder;
            ~Remove() {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
        } remove{temporary};
        const std::filesystem::path othersFolder = temporary / "org.chromium.Chromium.other1";
        std::filesystem::create_directory(othersFolder);
        std::ofstream(othersFolder / "SingletonCookie") << "another engine's\n";
        vhost::testing::KilledParent run(
            VK_DEVHOST_PARENT_PATH, {VK_DEVHOST_PATH, VK_TEST_ADDON_PATH, scriptFile.string()},
            {"VESSIK_HOST_BROWSER=chromium",
             "VESSIK_HOST_STALL_MS=" + vhost::testing::ScaledMs(std::chrono::seconds(600)),
             "TMPDIR=" + temporary.string(), "VESSIK_HOST_ROOT=" + (Root() / "host").string()});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForDevhost(kWait)) << run.Output();
        // The engine's group: that of devhost's children outside devhost's own group, once the
        // engine runs there beside its keeper (devhost's transcript comes in blocks, so the test
        // looks at the processes).
        std::set<pid_t> groups;
        const auto engineGroups = [&] {
            for (const ProcessInfo& process : Processes())
                if (process.parent == run.Devhost() && process.group != ::getpgid(run.Devhost()))
                    groups.insert(process.group);
            for (const pid_t group : groups)
                if (RunningInGroup(group) >= 2) return true;
            return false;
        };
        ASSERT_TRUE(PollUntil(engineGroups, vhost::testing::Scaled(std::chrono::seconds(120))))
            << "no engine process found:\n"
            << run.Output();
        ASSERT_TRUE(PollUntil([&] { return std::filesystem::exists(shot); },
                              vhost::testing::Scaled(std::chrono::seconds(120))))
            << "the engine did not show the page:\n"
            << run.Output();
        run.KillParent();
        EXPECT_TRUE(run.WaitForOutputEnd(kWait)) << "devhost outlived its parent:\n"
                                                 << run.Output();
        EXPECT_TRUE(vhost::testing::WaitUntilEnded(run.Devhost(), kWait));
        for (const pid_t group : groups) {
            EXPECT_TRUE(PollUntil([&] { return RunningInGroup(group) == 0; }, kWait))
                << RunningInGroup(group) << " engine processes of group " << group
                << " left running";
            if (RunningInGroup(group) != 0) ::kill(-group, SIGKILL);
        }
        const auto left = [&] {
            std::string names;
            for (const auto& entry : std::filesystem::directory_iterator(temporary))
                names += " " + entry.path().filename().string();
            return names;
        };
        const std::string onlyTheOthers = " " + othersFolder.filename().string();
        EXPECT_TRUE(PollUntil([&] { return left() == onlyTheOthers; }, kWait))
            << "left in the temporary folder:" << left();
        EXPECT_TRUE(std::filesystem::exists(othersFolder / "SingletonCookie"));
    }
}

}  // namespace
