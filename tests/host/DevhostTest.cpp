/*
 * Runs devhost end to end. Each DevhostTest writes a script into its temporary folder, starts
 * devhost as a child process with an add-on module and that script, and checks the exit code and
 * the stdout transcript. In that transcript each script line is echoed after "> " with its answers
 * indented beneath it. Exit code 0 means the script ran through, 2 means a line failed and stopped
 * it, and 1 means the module did not load or start. InProcessModuleTest opens modules inside this
 * process through AddOnModule and the resource loader, and environment variables set around a run
 * steer devhost's answers folder, browser engine and stall time-out.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/AddOn.hpp"
#include "ChildProcess.hpp"
#include "GSRoot/RS.hpp"
#include "Host/detail/AddOnModule.hpp"
#include "Host/detail/AddOnRegistry.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/ModuleResources.hpp"
#include "Host/detail/Renderer.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"
#include "parent/KilledParent.hpp"

namespace {

using ProcessResult = vhost::testing::ChildResult;

// Runs the program (no shell) and collects its stdout; a child still running at the time-out is
// killed and fails the test.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::seconds timeout = std::chrono::seconds(60)) {
    // Only stdout is collected, so out is the transcript alone.
    ProcessResult result =
        vhost::testing::RunChild(argv, timeout, vhost::testing::ChildOutput::StdoutOnly);
    // A time-out is recorded as a failure, but the result is still returned so the caller's own
    // checks can print what the child wrote.
    if (result.timedOut) ADD_FAILURE() << "the child process did not end in time";
    return result;
}

class DevhostTest : public vhost::testing::TempRootTest {
protected:
    // Each devhost keeps its host's files in the test's folder, which goes with the test.
    void SetUp() override {
        TempRootTest::SetUp();
        // The variable is set with overwrite on and cleared in TearDown, so each test's devhost
        // runs keep their files in that test's own folder.
        setenv("VESSIK_HOST_ROOT", (Root() / "host").c_str(), 1);
    }
    void TearDown() override {
        // Cleared before the base TearDown removes the folder it points into.
        unsetenv("VESSIK_HOST_ROOT");
        TempRootTest::TearDown();
    }

    ProcessResult RunScript(const std::string& script, const char* module = VK_TEST_ADDON_PATH) {
        const std::string path = (Root() / "session.txt").string();
        // The temporary stream is flushed and closed at the end of this statement, before devhost
        // starts and reads the file.
        std::ofstream(path) << script;
        // argv is devhost, the module to load, then the script; tests pass files other than the
        // test add-on to reach load failures.
        return RunProcess({VK_DEVHOST_PATH, module, path});
    }
};

TEST_F(DevhostTest, LongLinesPrintAsSummariesWithTheWholeTextInTheAnswersFolder) {
    // Four echo lines each print a long line: a 40-item JSON list, a viewpoint object whose
    // snapshot field alone is 300 characters, prose longer than 300 characters, and 401 characters
    // of mostly two-byte text.
    std::string list = "[";
    for (int i = 1; i <= 40; ++i) {
        list += std::string(i > 1 ? ", " : "") + R"({"Id": )" + std::to_string(1000 + i) +
                R"(, "Title": "Issue )" + std::to_string(i) + "\"}";
    }
    list += "]";
    const std::string viewpoint =
        R"({"PerspectiveCamera": {"CameraPosition": {"X": 1, "Y": 2, "Z": 3}, )"
        R"("CameraDirection": {"X": 0, "Y": 1, "Z": 0}, "CameraUpVector": {"X": 0, "Y": 0, )"
        R"("Z": 1}, "FieldOfView": 1.0}, "ClippingPlanes": [{"Location": {"X": 0, "Y": 0, )"
        R"("Z": 4.5}, "Direction": {"X": 0, "Y": 0, "Z": 1}}], "Components": {"Selection": )"
        R"([{"IfcGuid": "a"}, {"IfcGuid": "b"}]}, "Snapshot": ")" +
        std::string(300, 'A') + "\"}";
    const std::filesystem::path answers = Root() / "answers";
    std::filesystem::create_directories(answers);
    // With this variable set, devhost writes each long line whole into a numbered file there; it
    // is unset right after the run, so it steers only this one.
    setenv("VESSIK_HOST_ANSWERS", answers.c_str(), 1);
    // Prose with a quoted word inside: the quotation mark starts no JSON value.
    const std::string prose =
        "== Issue 1001: restore its viewpoint, then look at its viewpoints in their own window " +
        std::string(200, '.') + " its Close changes nothing: \"Viewpoints\" stays visible";
    // Text beyond ASCII: counted and cut in characters, not bytes.
    std::string umlauts = "x";
    for (int i = 0; i < 400; ++i) umlauts += "\xc3\xa4";  // U+00E4
    const ProcessResult run = RunScript("echo " + list + "\necho " + viewpoint + "\necho " + prose +
                                        "\necho " + umlauts + "\n");
    unsetenv("VESSIK_HOST_ANSWERS");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // The prose is cut but printed as itself, on its "> echo" line and in the answer beneath,
    // rather than summarised the way the JSON values are.
    for (const char* start : {"\n> echo == Issue 1001: restore its viewpoint, then look at",
                              "\n  == Issue 1001: restore its viewpoint, then look at"}) {
        EXPECT_NE(run.out.find(start), std::string::npos) << start << "\n" << run.out;
    }
    // The quoted word lies past the cut, so it must appear nowhere in the transcript.
    EXPECT_EQ(run.out.find("\"Viewpoints\""), std::string::npos) << run.out;

    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Characters are counted by skipping UTF-8 continuation bytes, those of the form 10xxxxxx,
        // so each ä counts once.
        const auto characters = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        // No printed line, script echo or answer, may exceed 300 characters.
        EXPECT_LE(characters, 300) << line;
    }
    // Files are numbered two per long line, the script line first: the list takes 001 and 002, the
    // viewpoint 003 and 004, the prose 005 and 006 and the two-byte text 007 and 008, so the
    // viewpoint summary points at answer-004.
    for (const char* summary :
         {"  a list of 40 item(s), first: 1001 \"Issue 1\"; 1002 \"Issue 2\"; 1003 \"Issue 3\" "
          "[",
          "  viewpoint: camera at (1, 2, 3) dir (0, 1, 0) up (0, 0, 1) fov 1; "
          "clipping planes: at (0, 0, 4.5) facing (0, 0, 1); components: Selection 2 [",
          "chars, whole in answers/answer-004.txt]"}) {
        EXPECT_NE(run.out.find(summary), std::string::npos) << summary << "\n" << run.out;
    }
    // The count 403 is the two-space indent, the x and 400 ä; the cut keeps the x and 159 ä (318
    // bytes after the x), then three dots.
    const std::string cutInCharacters =
        "\n  x" + std::string(umlauts.begin() + 1, umlauts.begin() + 1 + 2 * 159) +
        "... [403 chars, whole in answers/answer-008.txt]\n";
    EXPECT_NE(run.out.find(cutInCharacters), std::string::npos) << run.out;
    // Each long line whole in its file: the script line, then what it printed.
    std::ifstream file(answers / "answer-002.txt");
    std::stringstream whole;
    whole << file.rdbuf();
    // answer-002 holds the printed list line with its indent and newline, as it would have printed
    // uncut.
    EXPECT_EQ(whole.str(), "  " + list + "\n");
}

TEST_F(DevhostTest, PlaysASessionAgainstTheTestAddOn) {
    // Plays one script through most verbs and compares the transcript whole up to the first
    // element line, whose answer carries a fresh guid.
    const ProcessResult run = RunScript(R"(# a session
menu Ping
menu Post
debug
reports
menu Help
shell
command TA01 {"parameterJson": "[\"a\"]"}
command TA01 {"result": false}
command TA02
queue-command TA01
element add 6 as obj
select $obj
project-event open
element event 9 $obj
unload
)");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::string expected = R"(add-on: "Test Add-On" "0.1"
  addon: CheckEnvironment -> 2
  addon: menu 32500 "Tests" > "Test Add-On": "Ping" "Post" "Help"
  addon: command TA01 v1 declared
  addon: command TA02 v1 declared
  addon: RegisterInterface -> 0
  addon: keep in memory on
  addon: Initialize -> 0
> menu Ping
  menu: "Ping" -> 0
> menu Post
  menu: "Post" -> 0
> debug
  debug: ping checked
  debug: posted
> reports
  report: posted task ran
> menu Help
  menu: "Help" -> 0
> shell
  shell: open https://help.example.test/hc/en-ca
> command TA01 {"parameterJson": "[\"a\"]"}
  command: TA01 v1 -> 0
  result: ok "["a"]"
> command TA01 {"result": false}
  command: TA01 v1 -> -7003
> command TA02
  command: TA02 v1 -> APIERR_MODULCMDNOHANDLER (0x81060015)
  result: no answer
> queue-command TA01
  queued
  command: TA01 v1 from the event loop -> -7003
> element add 6 as obj
)";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    // From the element line on, answers carry ids that differ from run to run, so only fragments
    // are searched for, each of which must appear somewhere.
    for (const char* line :
         {"  notify: new element type 6 ", "> select $obj\n  notify: selection change 1006 -> 0",
          "  notify: project event 0x4 -> 0", "  notify: element event 9 type 6 ",
          "> unload\n  addon: FreeData -> 0\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
}

TEST_F(DevhostTest, TheScriptsEndRunsWhatItsLastLinePostedBeforeUnloading) {
    // The end is a line too: a run ends the same way every time, with nothing left to drop.
    const ProcessResult run = RunScript("menu Post\n");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The expected text is one unbroken block, so nothing may be printed between the menu's answer
    // and the unload.
    EXPECT_NE(run.out.find("> menu Post\n  menu: \"Post\" -> 0\ndevhost: unloading\n"
                           "  addon: FreeData -> 0\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("dropped"), std::string::npos) << run.out;
}

TEST_F(DevhostTest, ScriptErrorsAndLoadFailuresEndWithTheirExitCodes) {
    // An unknown line stops the script with exit code 2, yet devhost still unloads the add-on and
    // runs no later line.
    const ProcessResult bad = RunScript("echo before\nno such line\necho after\n");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.out.find("> no such line\n  error: unknown line\ndevhost: unloading\n"),
              std::string::npos)
        << bad.out;
    EXPECT_EQ(bad.out.find("> echo after"), std::string::npos) << bad.out;

    // A library without the entry points is not an add-on.
    const ProcessResult notAnAddOn = RunScript("", VK_HOST_LIBRARY_PATH);
    EXPECT_EQ(notAnAddOn.exitCode, 1);
    EXPECT_NE(
        notAnAddOn.out.find("cannot load the module: the module does not export CheckEnvironment"),
        std::string::npos)
        << notAnAddOn.out;

    // A module path that does not exist also ends with 1; its message is not pinned here.
    const ProcessResult missing = RunScript("", "/nonexistent/module.so");
    EXPECT_EQ(missing.exitCode, 1);

    // An add-on whose Initialize fails after it queued a task: the task goes with the module.
    setenv("VK_TEST_ADDON_FAIL_INITIALIZE", "1", 1);
    const ProcessResult failed = RunScript("echo never\n");
    unsetenv("VK_TEST_ADDON_FAIL_INITIALIZE");
    EXPECT_EQ(failed.exitCode, 1) << failed.out;
    // FreeData still runs after the failed start, and the script's only line never runs, so
    // "never" must be absent.
    EXPECT_NE(failed.out.find("  addon: FreeData -> 0\ndevhost: the add-on did not start\n"),
              std::string::npos)
        << failed.out;
    EXPECT_EQ(failed.out.find("never"), std::string::npos) << failed.out;
}

TEST_F(DevhostTest, EachVerbTakesItsWordCountAndOnlySomeRunAfterUnload) {
    struct Case {
        const char* script;
        int exitCode;
        const char* expected;  // in the transcript
    };
    // A wrong word count fails as "unknown line" or with the verb's usage text, both with exit 2.
    // After unload, echo, reports, debug, shell, log menu and browse still run, while menu and
    // even an unknown line are refused as "the add-on is unloaded". load is refused while loaded,
    // and unload, load, unload reloads the same module and starts it again. The answer for
    // loopback port 1 is checked only up to the arrow.
    const Case cases[] = {
        {"windows now\n", 2, "> windows now\n  error: unknown line\n"},
        {"log\n", 2, "> log\n  error: unknown line\n"},
        {"open-view a b\n", 2, "> open-view a b\n  error: unknown line\n"},
        {"view save\n", 2, "> view save\n  error: view save <ref>\n"},
        {"view add 2 13 - Folder as f\nview save $f\n", 2, "  error: not a 3D view: $f\n"},
        {"unload now\n", 2, "> unload now\n  error: unknown line\n"},
        {"unload\necho after\nreports\ndebug\nshell\nlog menu\nbrowse http://127.0.0.1:1/\n", 0,
         "> browse http://127.0.0.1:1/\n  browser: GET http://127.0.0.1:1/ -> "},
        {"unload\nmenu Ping\n", 2, "> menu Ping\n  error: the add-on is unloaded\n"},
        {"unload\nno such line\n", 2, "> no such line\n  error: the add-on is unloaded\n"},
        {"unload\nwindows now\n", 2, "> windows now\n  error: the add-on is unloaded\n"},
        {"load\n", 2, "> load\n  error: the add-on is loaded\n"},
        {"load now\n", 2, "> load now\n  error: unknown line\n"},
        {"unload\nload\nmenu Ping\nunload\n", 0,
         "> load\ndevhost: loading " VK_TEST_ADDON_PATH
         "\nadd-on: \"Test Add-On\" \"0.1\"\n  addon: CheckEnvironment -> 2\n"},
        // The browser engine's lines: a window to act on, and every wait bounded.
        {"js Main\n", 2, "> js Main\n  error: unknown line\n"},
        {"click Main\n", 2, "> click Main\n  error: unknown line\n"},
        {"click Main a b\n", 2, "  error: click <window title> <element id>\n"},
        {"js \"No Such\" 1 + 1\n", 2, "  error: no window \"No Such\" with a browser\n"},
        {"screenshot Main /tmp/x.png\n", 2, "  error: no window \"Main\" with a browser\n"},
        {"wait js Main window.ok\n", 2,
         "  error: wait js <window title> <expression> <timeout ms>\n"},
        {"wait js Main window.ok 200\necho after\n", 2,
         "  error: timed out after 200 ms waiting for window.ok (last: no window \"Main\")\n"
         "devhost: unloading\n"},
    };
    // Each case runs in a fresh devhost of its own.
    for (const Case& c : cases) {
        const ProcessResult run = RunScript(c.script);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.script << run.out;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.script << run.out;
    }
}

// Asked for, an engine that will not start is named with its cause where the line fails, not
// only on the debug channel.
TEST_F(DevhostTest, ABrowserEngineThatWillNotStartIsNamedWithItsCause) {
    setenv("VESSIK_HOST_BROWSER", "chromium", 1);
    // /bin/false exits at once with status 1, so the engine never listens; the js line must then
    // report the engine and that cause and end the script with 2.
    setenv("VESSIK_HOST_CHROMIUM", "/bin/false", 1);
    const ProcessResult run = RunScript("project-event new\njs \"Test Dialog\" 1 + 1\n");
    // Both are unset after the run, so later tests get devhost's default engine.
    unsetenv("VESSIK_HOST_BROWSER");
    unsetenv("VESSIK_HOST_CHROMIUM");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    EXPECT_NE(
        run.out.find("> js \"Test Dialog\" 1 + 1\n  error: the browser engine is off: the "
                     "browser engine /bin/false ended before it listened: exited with status 1\n"),
        std::string::npos)
        << run.out;
}

TEST_F(DevhostTest, APageArgumentNestedDeeperThanAPagesValueIsRefused) {
    // depth opening brackets, then as many closing ones: an empty array nested depth deep.
    const auto nested = [](std::size_t depth) {
        return std::string(depth, '[') + std::string(depth, ']');
    };
    const std::string refusal =
        "  error: the argument is not a JSON text, number, boolean, null or array (arrays nested "
        "at most 64 deep)\n";
    // Deep enough to overflow a parser that recurses: refused, and devhost ends as after any
    // script error.
    for (const std::size_t depth : {std::size_t{66}, std::size_t{200000}}) {
        // 66 is the shallowest depth refused, and 200000 lies far beyond it; failure messages show
        // only the first 2000 characters of the transcript.
        SCOPED_TRACE(depth);
        const ProcessResult run = RunScript("page Main f " + nested(depth) + "\necho after\n");
        EXPECT_EQ(run.exitCode, 2) << run.out.substr(0, 2000);
        EXPECT_NE(run.out.find(refusal), std::string::npos) << run.out.substr(0, 2000);
        EXPECT_EQ(run.out.find("> echo after"), std::string::npos);
    }
    // As deep as a page's own values: taken (there is no window to call here).
    const ProcessResult taken = RunScript("page Main f " + nested(65) + "\n");
    // 65 is the deepest depth taken: the line then fails only for want of a window, which shows
    // the argument itself was accepted.
    EXPECT_NE(taken.out.find("  error: no window \"Main\" with a browser\n"), std::string::npos)
        << taken.out;
}

TEST_F(DevhostTest, BrowsesOnlyThisMachineAndNeverUnloadsUnderAModalLoop) {
    // The test add-on's "Help" opens an https address on another machine: the browser devhost
    // plays does not go there.
    const ProcessResult browse = RunScript("browser play\nmenu Help\npump\n");
    // With the browser played, the add-on's https request to another machine is answered "not a
    // loopback address" instead of being fetched, and the run still ends with 0.
    EXPECT_EQ(browse.exitCode, 0) << browse.out;
    EXPECT_NE(browse.out.find(
                  "  browser: GET https://help.example.test/hc/en-ca -> not a loopback address\n"),
              std::string::npos)
        << browse.out;

    // "new" opens a modal dialog whose loop plays the next lines; the add-on's code is below
    // them, so the module stays until the loop has ended (here at the stall time-out).
    setenv("VESSIK_HOST_STALL_MS", "300", 1);
    // The stall time-out of 300 ms bounds how long the modal loop keeps playing, so this run ends
    // quickly.
    const ProcessResult modal = RunScript("project-event new\necho inside\nunload\necho after\n");
    unsetenv("VESSIK_HOST_STALL_MS");
    EXPECT_EQ(modal.exitCode, 2) << modal.out;
    // Inside the modal loop echo still runs, but unload is refused with exit 2 and the line after
    // it never runs.
    EXPECT_NE(modal.out.find("> echo inside\n  inside\n> unload\n"
                             "  error: cannot unload inside a modal loop\n"),
              std::string::npos)
        << modal.out;
    EXPECT_EQ(modal.out.find("> echo after"), std::string::npos) << modal.out;
    const std::size_t unloading = modal.out.find("devhost: unloading\n");
    EXPECT_NE(unloading, std::string::npos) << modal.out;
    // FreeData is searched for only after "devhost: unloading", so it must come once the loop has
    // ended, not before.
    EXPECT_NE(modal.out.find("addon: FreeData -> 0", unloading), std::string::npos) << modal.out;
}

TEST_F(DevhostTest, EndsWithTheTestProgramThatStartedIt) {
    // A test program killed while its devhost plays a long line (ctest's time-out) must not
    // leave devhost running behind it.
    const std::string script = (Root() / "session.txt").string();
    std::ofstream(script) << "wait debug never written 600000\n";
    // The script's wait could last 600000 ms, far beyond the bounds below, so only its parent's
    // death can end devhost in time. The parent program starts devhost with these arguments, and
    // it is that parent the test kills, not devhost.
    vhost::testing::KilledParent run(VK_DEVHOST_PARENT_PATH,
                                     {VK_DEVHOST_PATH, VK_TEST_ADDON_PATH, script});
    ASSERT_TRUE(run.Started());
    const auto bound = vhost::testing::Scaled(std::chrono::seconds(30));
    // The test waits until devhost is running, so the kill cannot land before devhost exists.
    ASSERT_TRUE(run.WaitForDevhost(bound)) << run.Output();

    run.KillParent();
    // The kernel ends devhost with its parent: a matter of moments, so the bound is short and
    // a devhost left running fails here, not at the end of its long line.
    const auto ending = vhost::testing::Scaled(std::chrono::seconds(10));
    // After devhost ends, the output must also close, which happens only once every writer,
    // devhost included, is gone.
    ASSERT_TRUE(vhost::testing::WaitUntilEnded(run.Devhost(), ending))
        << "devhost outlived its parent:\n"
        << run.Output();
    // devhost was the output's only other writer.
    EXPECT_TRUE(run.WaitForOutputEnd(ending)) << run.Output();
}

TEST(TestAddOnModule, ExportsExactlyTheFourEntryPoints) {
    // nm prints one address, type letter and name per line for each symbol the module defines in
    // its dynamic table; --defined-only ensures all three fields are present, which the reading
    // loop relies on.
    const ProcessResult nm = RunProcess({"nm", "-D", "--defined-only", VK_TEST_ADDON_PATH});
    ASSERT_EQ(nm.exitCode, 0);
    std::set<std::string> functions;
    std::istringstream lines(nm.out);
    std::string address, type, name;
    while (lines >> address >> type >> name) {
        if (name[0] == '_') continue;  // the toolchain's own (_init, _fini, sanitizer hooks)
        // T is code, W a weak symbol and i an indirect function: every kind the loader can call.
        if (type == "T" || type == "W" || type == "i") functions.insert(name);
    }
    // Exactly the four entry points, and nothing more.
    EXPECT_EQ(functions, (std::set<std::string>{"CheckEnvironment", "FreeData", "Initialize",
                                                "RegisterInterface"}))
        << nm.out;

    // RTLD_NOW binds every symbol at load, so an unresolved one fails here; RTLD_LOCAL keeps the
    // module's symbols out of the process's global scope.
    void* handle = dlopen(VK_TEST_ADDON_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* entry : {"CheckEnvironment", "RegisterInterface", "Initialize", "FreeData"}) {
        EXPECT_NE(dlsym(handle, entry), nullptr) << entry;
    }
    EXPECT_EQ(dlsym(handle, "MenuHandler"), nullptr);  // its own functions stay hidden
    dlclose(handle);
}

class InProcessModuleTest : public vhost::testing::HostTest {};

TEST_F(InProcessModuleTest, OpenResolvesAndStartsTheModule) {
    std::string error;
    // The host library is not an add-on: Open returns null and fills in the error.
    EXPECT_EQ(vhost::AddOnModule::Open(VK_HOST_LIBRARY_PATH, &error), nullptr);
    EXPECT_EQ(error, "the module does not export CheckEnvironment");

    auto module = vhost::AddOnModule::Open(VK_TEST_ADDON_PATH, &error);
    ASSERT_NE(module, nullptr) << error;
    // Its resources come from its file, before any entry point runs.
    GS::UniString name;
    EXPECT_TRUE(RSGetIndString(&name, 32000, 1, ACAPI_GetOwnResModule()));
    EXPECT_EQ(name, GS::UniString("Test Add-On"));
    // StartAddOn runs the module's entry points and reports whether the add-on is running and what
    // it registered; the test add-on declares two commands.
    const vhost::StartResult start = vhost::StartAddOn(module->GetEntryPoints());
    EXPECT_TRUE(start.running);
    EXPECT_EQ(start.environment.addOnInfo.name, GS::UniString("Test Add-On"));
    EXPECT_EQ(TheHost().AddOn().Commands().size(), 2u);
    EXPECT_EQ(vhost::StopAddOn(module->GetEntryPoints()), NoError);
    // TheHost() is shared by the tests in this process, so the registered add-on is cleared for
    // the next test.
    TheHost().AddOn().Clear();
}

// A module file's resources as the loader reads them: none, a section it cannot read, and a
// description that is not one (a copy of the test add-on with its section replaced).
TEST_F(InProcessModuleTest, LoaderRefusesAModuleWhoseResourcesCannotBeRead) {
    // A library without a resource section gives no value and InvalidResModule, without throwing;
    // a file that is not ELF, or one that does not exist, throws std::runtime_error instead.
    EXPECT_FALSE(vhost::ReadResourceSection(VK_HOST_LIBRARY_PATH).has_value());
    EXPECT_EQ(vhost::LoadModuleResources(VK_HOST_LIBRARY_PATH), InvalidResModule);
    const std::filesystem::path text = Root() / "not-a-module.so";
    std::ofstream(text) << "plain text, longer than an ELF header is, so the check is the magic";
    EXPECT_THROW(vhost::ReadResourceSection(text.string()), std::runtime_error);
    EXPECT_THROW(vhost::ReadResourceSection((Root() / "missing.so").string()), std::runtime_error);

    const struct {
        const char* description;
        const char* error;
    } cases[] = {
        {"{", "not a JSON object"},
        {R"({"identities": [], "stringLists": [], "dialogs": []})", "missing \"module\""},
        {R"({"module": "", "identities": [], "stringLists": [], "dialogs": []})",
         "the module has no name"},
        {R"({"module": "m", "identities": [], "stringLists": [{"id": 1, "items": [2]}],
            "dialogs": []})",
         "a string list item is not a string"},
        {R"({"module": "m", "identities": [{"id": 1, "developerId": -1, "localId": 2}],
            "stringLists": [], "dialogs": []})",
         "\"developerId\" is not an unsigned integer"},
    };
    // Each case writes the description, copies the test add-on over the same path and replaces its
    // .rsrc section with objcopy, so Open fails on the resources alone and the error gains the
    // fixed prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const std::filesystem::path description = Root() / "resources.json";
        std::ofstream(description) << c.description;
        const std::filesystem::path copy = Root() / "broken-addon.so";
        // The copy reuses one path across cases, so an existing file must be overwritten.
        std::filesystem::copy_file(VK_TEST_ADDON_PATH, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        const ProcessResult objcopy = RunProcess(
            {"objcopy", "--update-section", ".rsrc=" + description.string(), copy.string()});
        ASSERT_EQ(objcopy.exitCode, 0) << objcopy.out;

        std::string error;
        EXPECT_EQ(vhost::AddOnModule::Open(copy.string(), &error), nullptr);
        EXPECT_EQ(error, std::string("the module's resources: malformed resources: ") + c.error);
    }
}

TEST_F(DevhostTest, ViewLinesShapeTheSceneAndSaveASnapshot) {
    const std::string png = (Root() / "view.png").string();
    const ProcessResult run = RunScript(R"(camera size 160 120
camera perspective 0 -10 0 0 0 0 90
element add 1 as cube
box $cube -1 -1 -1 1 1 1 story 0
element add 1 as blocker
box $blocker -2 -5 -2 2 -4 2
cut on 0 -1 0 -3
stories -1 -3 Basement; 0 0 Ground Floor; 1 3.5 First Floor
active-story 1
zoom -10 -5 10 5 30
geo 100 200 0 45
project file /projects/Tower.B.pln
window 4
snapshot )" + png + "\n");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    for (const char* line :
         {"> camera perspective 0 -10 0 0 0 0 90\n  3D window 160x120 perspective eye (0, -10, 0) "
          "target (0, 0, 0) cone 90 roll 0\n",
          "> cut on 0 -1 0 -3\n  cutting planes on, 1 defined\n", "  snapshot "}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }

    // The blocker lies wholly where the plane cuts (y < -3): the cube shows at the centre.
    const std::size_t at = run.out.find("$cube = ");
    ASSERT_NE(at, std::string::npos);
    // "$cube = " is eight characters, so the guid is the 36 characters after it.
    const GS::Guid cube(run.out.substr(at + 8, 36).c_str());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0) << run.out;
    // Reads the image as 8-bit RGB, three bytes per pixel, whatever format the file stores.
    image.format = PNG_FORMAT_RGB;
    std::vector<UInt8> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
    ASSERT_EQ(image.width, 160u);
    ASSERT_EQ(image.height, 120u);
    // Centre of a 160 by 120 image: row 60, column 80, so the pixel starts at byte (60 * 160 + 80)
    // * 3 = 29040.
    const UInt8* centre = &pixels[(60 * 160 + 80) * 3];
    // The name the script gives the cube fixes its colour, whatever guid the session gave it.
    const vhost::Rgb front = vhost::ShadesOf(vhost::ColourOf("cube"), false)[2];
    EXPECT_EQ((vhost::Rgb{centre[0], centre[1], centre[2]}), front);
    // The shade derived from the cube's guid must differ from the one its name gives, so a centre
    // pixel in the name's colour cannot have come from the guid.
    EXPECT_NE(vhost::ElementShades(cube, false)[2], front);

    const struct {
        const char* line;
        const char* error;
    } refused[] = {
        {"box $nothing 0 0 0 1 1 1", "no such element"},
        {"element add 1\nbox $last 0 0 0 one 1 1", "box <element>"},
        {"element add 1\nbox $last 2 0 0 1 1 1", "minimum may not exceed"},
        {"camera perspective 1 1 1 1 1 1", "eye and target must differ"},
        {"camera parallel 0 0 0 0 0 1 0 0 1 5", "must not be parallel"},
        {"camera size 0 10", "camera size"},
        {"camera orbit", "camera perspective"},
        {"cut on 1 2 3", "cut on|off"},
        {"zoom 0 0 0 1", "min below max"},
        {"stories 0 0 A; 2 3 B", "consecutive"},
        {"active-story 7", "no such story"},
        {"geo 1 2 north 0", "geo <survey x>"},
        {"project somewhere", "project file"},
        {"window 4\nsnapshot /nonexistent/folder/x.png", "cannot write"},
        {"pick 1 2", "pick <x> <y> <z>"},
        {"pick 1 2 three", "pick <x> <y> <z>"},
        {"elements walls", "elements [type]"},
        {"element copy $nothing", "element copy"},
    };
    // Each refused line runs alone in a fresh devhost and must end with 2 and its message.
    for (const auto& c : refused) {
        const ProcessResult bad = RunScript(std::string(c.line) + "\n");
        EXPECT_EQ(bad.exitCode, 2) << c.line << "\n" << bad.out;
        EXPECT_NE(bad.out.find(c.error), std::string::npos) << c.line << "\n" << bad.out;
    }
}

TEST_F(DevhostTest, LayoutLinesBuildALayoutBookWithDrawingsAndSchedules) {
    const ProcessResult run = RunScript(R"(view-story 1 - First as first
view-section S-1 Section A as sec
marker $sec 0 0 10 0 5 5
layout 297 210 A-01 Plans as plans
drawing $plans $first 100 80 1:100 First floor
drawing $plans $sec 200 80 1:50 Section A as dsec
drawing-schedule $dsec 13
drawing-link $dsec 1 2
layout 420 297 - Empty
layouts
)");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // Layouts list with their size in millimetres and, beneath each, its drawings with name,
    // source view, kind, link, status and looks. The schedule set on Section A shows as "from look
    // 13", and the empty layout lists no drawings.
    EXPECT_NE(
        run.out.find("> layouts\n"
                     "  layout \"A-01 Plans\" 297x210 mm\n"
                     "    drawing \"First floor\" of \"First\" kind 1, link 1/1, up to date, "
                     "looks 0\n"
                     "    drawing \"Section A\" of \"Section A\" kind 2, link 1/2, up to date "
                     "from look 13, looks 0\n"
                     "  layout \"Empty\" 420x297 mm\n"),
        std::string::npos)
        << run.out;

    // Refused: a zero width, a layout with nothing after the dash, a story index that is not a
    // number, a drawing of an unknown reference or with a scale not written as 1:n, a marker on a
    // story view, a schedule that is not a number, and a schedule for a view rather than a
    // drawing.
    const struct {
        const char* script;
        const char* error;
    } refused[] = {
        {"layout 0 297 - Plans", "layout <width mm>"},
        {"layout 420 297 -", "unknown line"},
        {"view-story first - Ground", "story index must be a number"},
        {"view-section S-1 Section\nlayout 420 297 - L as l\ndrawing $l $nothing 1 1 1:50 D",
         "drawing <layout>"},
        {"view-section S-1 Section as s\nlayout 420 297 - L as l\ndrawing $l $s 1 1 50 D",
         "drawing <layout>"},
        {"view-story 0 - G as g\nmarker $g 0 0 1 1 2 2", "not a section or elevation view"},
        {"view-section - S as s\nlayout 1 1 - L as l\ndrawing $l $s 0 0 1:1 D\n"
         "drawing-schedule $last soon",
         "drawing-schedule <drawing>"},
        {"view-section - S as s\ndrawing-schedule $s 2", "no such drawing"},
    };
    for (const auto& c : refused) {
        const ProcessResult bad = RunScript(std::string(c.script) + "\n");
        EXPECT_EQ(bad.exitCode, 2) << c.script << bad.out;
        EXPECT_NE(bad.out.find(c.error), std::string::npos) << c.script << "\n" << bad.out;
    }
}

TEST_F(DevhostTest, PickedPointsQueueAndElementsList) {
    const ProcessResult run = RunScript(R"(pick 1 2.5 -3
pick 4 5 6
pick clear
pick 7 8 9
element add 6 as marker
element copy $marker as copy
element add 1
elements 6
elements
)");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // pick clear empties the queue, so the next point counts as 1 again.
    for (const char* line :
         {"> pick 1 2.5 -3\n  points queued: 1\n", "> pick 4 5 6\n  points queued: 2\n",
          "> pick clear\n  points queued: 0\n", "> pick 7 8 9\n  points queued: 1\n", "$copy = "}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    const std::size_t marker = run.out.find("$marker = ");
    const std::size_t copy = run.out.find("$copy = ");
    ASSERT_NE(marker, std::string::npos);
    ASSERT_NE(copy, std::string::npos);
    // "$marker = " is ten characters and "$copy = " eight; each guid is the 36 characters that
    // follow.
    const std::string markerGuid = run.out.substr(marker + 10, 36);
    const std::string copyGuid = run.out.substr(copy + 8, 36);
    // The test add-on observes every new object and tags it inside an undoable command.
    const std::string tag = " observed 5 user data 10/1 flags 0 5 bytes: tag\\x00\\x01\n";
    const std::string objects = "> elements 6\n  " + markerGuid + " type 6 layer 1 story 0" + tag +
                                "  " + copyGuid + " type 6 layer 1 story 0" + tag +
                                "  2 elements\n";
    // The tagging opens and closes its own undo scope, and it ends before the next line, "element
    // copy", starts.
    EXPECT_NE(run.out.find(" -> 0\n  undo: begin tagging\n  undo: tagging: "
                           "ACAPI_Element_SetUserData\n  undo: end tagging: 0\n> element copy"),
              std::string::npos)
        << run.out;
    // elements 6 lists only the two type 6 elements, marker and copy, each tagged, while elements
    // with no type counts all three.
    EXPECT_NE(run.out.find(objects), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  3 elements\n"), std::string::npos) << run.out;
}

}  // namespace
