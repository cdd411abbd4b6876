// Editing a viewpoint image in the external editor: the stand-in editor program as a real child
// process, the worker threads, the session state they share with the main thread, the script the
// page gets, logout and unload while an editor is open, and two editors at once.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "../net/PageCloudTest.hpp"
#include "Host/detail/EventLoop.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "ImageEditor/EditorWorkers.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Json/Base64.hpp"
#include "Pellaro/PellaroClient.hpp"
#include "Testing/detail/TimeScale.hpp"
#include "Windows/detail/FileApiTesting.hpp"
#include "Windows/detail/MachineTesting.hpp"

namespace vessik::bridgetest {
namespace {

using mirlec::services::imageeditor::EditorWorkers;

// Has the "Edit Issue" window open (and the main palette).
class EditWindowManager : public ManagerWithMainPalette {
public:
    // Answers the test's script window for the Edit Issue palette only while editWindowOpen is
    // true; every other palette goes to the base class.
    std::shared_ptr<mirlec::ztWebEngine::IBrowserWindow> GetOpenWindow(
        PaletteIdentifiers id) const override {
        if (id == PaletteIdentifiers::EditIssue) return editWindowOpen ? editWindow : nullptr;
        return ManagerWithMainPalette::GetOpenWindow(id);
    }

    // Records the scripts sent to the edit window, which the tests compare with Script(...).
    std::shared_ptr<ScriptWindow> editWindow = std::make_shared<ScriptWindow>();
    bool editWindowOpen = true;
};

class ImageEditorTest : public PageCloudTest {
protected:
    // Picks project 101 of hub-north and makes issue 1001 the one under edit, then points the
    // editor program and its log at this test's files.
    void SetUp() override {
        PageCloudTest::SetUp();
        manager = std::make_shared<EditWindowManager>();
        mirlec::controllers::IWindowManager::Install(manager);
        ASSERT_EQ(Choose("hub-north", 101), "true");
        pellaro::models::Issue issue;
        issue.Id.Set(1001);
        State()->SetEditedIssue(issue);
        log = Root() / "editor.log";
        setenv("VESSIK_IMAGE_EDITOR", VK_EDITOR_PROGRAM, 1);
        setenv("VESSIK_EDITOR_LOG", log.c_str(), 1);
        // Reloaded after the variables are set, so the settings take the editor program from them.
        mirlec::services::configuration::DeploymentSettings::Reload();
        // Clears the requests setup made, so SentTargets shows only what the test itself causes.
        cloud->ClearRequests();
    }

    void TearDown() override {
        // Held editors are released before every worker is stopped and joined, and only then are
        // the registry, the system folder and the variables cleared.
        Release();
        EditorWorkers::Instance().StopAndJoinAll();
        vhost::windows::ClearRegistry();
        vhost::windows::SetSystemDirectory(std::nullopt);
        for (const char* name : {"VESSIK_IMAGE_EDITOR", "VESSIK_EDITOR_LOG", "VESSIK_EDITOR_MODE",
                                 "VESSIK_EDITOR_IMAGE", "VESSIK_EDITOR_HOLD"})
            unsetenv(name);
        PageCloudTest::TearDown();
    }

    // Chooses what the editor program does: "change", "unchanged", "fail", "empty" or "same-time".
    static void Mode(const char* mode) { setenv("VESSIK_EDITOR_MODE", mode, 1); }

    // The editor saves the bytes of this file; without it, the editor appends "+edited" to the
    // image it opened.
    void NewImage(const std::string& bytes) {
        const auto path = Root() / "new-image.bin";
        std::ofstream(path, std::ios::binary) << bytes;
        setenv("VESSIK_EDITOR_IMAGE", path.c_str(), 1);
    }

    // Editors started from now on stay open until Release.
    void Hold() {
        const auto fifo = Root() / "hold";
        // A named pipe that only this user may use; the editors wait on it while the test holds it
        // open.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Read-write: opening never waits, and the editors' opens find a writer at once.
        holdFd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(holdFd, 0);
        setenv("VESSIK_EDITOR_HOLD", fifo.c_str(), 1);
    }
    // Closing the test's end lets held editors finish. It can be called more than once, since -1
    // marks that nothing is held.
    void Release() {
        if (holdFd >= 0) close(holdFd);
        holdFd = -1;
    }

    std::string Edit(Int32 viewpoint) {
        // The page function answers "" at once in these tests; the editing itself runs on a worker
        // thread.
        return AnswerText("editDialogModifyViewpointImage", Number(viewpoint));
    }

    // Polls (bounded) while running the main loop, so posted work runs.
    static bool RunUntil(const std::function<bool()>& done) {
        // Gives up after 20 scaled seconds and checks every 5 ms; false on timeout lets callers
        // ASSERT.
        const auto end =
            std::chrono::steady_clock::now() + vhost::testing::Scaled(std::chrono::seconds(20));
        while (std::chrono::steady_clock::now() < end) {
            vhost::MainLoop()->RunUntilIdle();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static bool WorkersDone() {
        const bool done = RunUntil([] { return EditorWorkers::Instance().Running() == 0; });
        // Without this last run, state posted to the main thread by the last worker would not yet
        // be applied when the test checks it.
        vhost::MainLoop()->RunUntilIdle();  // the posts of the last worker
        return done;
    }

    std::vector<std::string> LogLines(const std::string& prefix = "") const {
        std::vector<std::string> lines;
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    bool WaitForLogLines(const std::string& prefix, std::size_t count) const {
        return RunUntil([&] { return LogLines(prefix).size() >= count; });
    }

    std::vector<Int32> InEditor() const {
        // The tables are shared with the worker threads, so they are read only under their lock.
        std::lock_guard lock(State()->EditorTablesLock);
        return State()->ImagesInEditor.AsStdVector();
    }
    // The kept image of the viewpoint: bytes (or "(none)") and extension.
    std::pair<std::string, std::string> Kept(Int32 viewpoint) const {
        mirlec::services::EditedImage image = State()->GetEditedImage(viewpoint);
        std::string bytes = "(none)";
        if (image.image != nullptr) {
            // The bytes are copied out, then the handle is freed.
            bytes.assign(*image.image, static_cast<std::size_t>(BMGetHandleSize(image.image)));
            BMKillHandle(&image.image);
        }
        return {bytes, image.fileName.ToUtf8()};
    }

    static std::string Script(Int32 viewpoint, const std::string& bytes) {
        // The data URL always says image/png, whatever the file's own type.
        return R"(updateImage({"base64":"data:image/png;base64, )" + Base64Encode(bytes) +
               R"(","viewId":)" + std::to_string(viewpoint) + "})";
    }

    static std::filesystem::path TemporaryFolder() {
        IO::Location folder;
        IO::FileSystem::GetSpecialLocation(IO::FileSystem::ApplicationTemporaryFolder, &folder);
        return folder.ToStdPath();
    }
    static bool TemporaryFolderIsEmpty() { return std::filesystem::is_empty(TemporaryFolder()); }

    // The image the service has for viewpoint 3001: its address path, and its bytes.
    std::string ServiceImagePath() {
        // For example, an address ending in /files/viewpoints/3001-… yields
        // /files/viewpoints/3001-…, the path PutFile takes.
        const auto viewpoint = mirlec::services::PellaroClient::GetInstance()->GetViewpoint(
            "hub-north", 101, 1001, 3001);
        const std::string url = viewpoint->Image.Get().Url.Get().ToUtf8();
        return url.substr(url.find("/files/"));
    }

    std::shared_ptr<EditWindowManager> manager;
    std::filesystem::path log;
    // -1 while no pipe is held open.
    int holdFd = -1;
};

TEST_F(ImageEditorTest, ASavedImageIsKeptAndHandedToTheEditWindowOnTheMainThread) {
    Mode("change");
    // 14 bytes: the 8-byte PNG signature and "edited".
    NewImage(std::string("\x89PNG\r\n\x1a\nedited", 14));
    EXPECT_EQ(Edit(3001), "");
    ASSERT_TRUE(WorkersDone());

    const std::string edited("\x89PNG\r\n\x1a\nedited", 14);
    EXPECT_EQ(Kept(3001), (std::pair<std::string, std::string>{edited, "png"}));
    EXPECT_TRUE(InEditor().empty());
    EXPECT_EQ(manager->editWindow->scripts, std::vector<std::string>{Script(3001, edited)});

    // The service's viewpoint and its image were fetched; the editor got the file as its one
    // argument, in a private folder of the add-on's temporary folder, readable by the user alone.
    const auto targets = SentTargets();
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], "GET /v3/hubs/hub-north/projects/101/Issues/1001/Viewpoints/3001");
    EXPECT_EQ(targets[1].rfind("GET /files/viewpoints/3001-", 0), 0u);
    const auto starts = LogLines("start ");
    ASSERT_EQ(starts.size(), 1u);
    // A start line reads "start <pid> <argument count> <path>"; the path is read to the line's
    // end, since it may hold spaces.
    std::istringstream start(starts[0]);
    std::string word, pid, count, path;
    start >> word >> pid >> count;
    std::getline(start >> std::ws, path);
    // The editor got exactly one argument.
    EXPECT_EQ(count, "1");
    const std::filesystem::path image(path);
    EXPECT_EQ(image.filename(), "image.png");
    EXPECT_EQ(image.parent_path().parent_path(), TemporaryFolder());
    EXPECT_EQ(image.parent_path().filename().string().rfind("image-edit-", 0), 0u);
    // The file's mode is 600 and its folder's 700.
    EXPECT_EQ(LogLines("perm "), std::vector<std::string>{"perm 600 700"});
    // Asked for: the stand-in gives a folder or file to its owner alone only then.
    EXPECT_EQ(vhost::Recorded("files"),
              (std::vector<std::string>{"folder owner-only " + image.parent_path().string(),
                                        "file owner-only " + image.string()}));
    // The private folder and the image are removed once the edit ends.
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(ImageEditorTest, AnImageIsEditedUnderAFolderWhoseNameHoldsNonAsciiCharacters) {
    const auto root = Root() / std::filesystem::path(u8"Användare Ærø 日本");
    std::filesystem::create_directory(root);
    // The file system root moves under a folder with non-ASCII characters, and the editor's path
    // must contain it.
    IO::FileSystem::SetRoot(root);
    Mode("change");
    // 8 signature bytes and "åäö", two bytes each in UTF-8, make 14.
    const std::string edited("\x89PNG\r\n\x1a\nåäö", 14);
    NewImage(edited);
    EXPECT_EQ(Edit(3001), "");
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(Kept(3001), (std::pair<std::string, std::string>{edited, "png"}));
    const auto starts = LogLines("start ");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_NE(starts[0].find(root.string() + "/"), std::string::npos) << starts[0];
    EXPECT_EQ(LogLines("perm "), std::vector<std::string>{"perm 600 700"});
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(ImageEditorTest, EachEditorOutcomeKeepsWhatWasSavedAndTellsThePageOnlyOfANewImage) {
    struct Case {
        const char* mode;
        bool kept;
        bool script;
    };
    const Case cases[] = {
        {"unchanged", false, false},
        {"fail", false, false},
        // Saved empty: kept without an image, nothing to show.
        {"empty", true, false},
        // New bytes written within the old modification time are still noticed.
        {"same-time", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Kept images and scripts are cleared, so each case is judged on its own outcome.
        State()->ClearEditedImages();
        manager->editWindow->scripts.clear();
        Mode(c.mode);
        EXPECT_EQ(Edit(3001), "");
        ASSERT_TRUE(WorkersDone());
        EXPECT_EQ(State()->GetEditedImageIds().GetSize(), c.kept ? 1u : 0u);
        if (std::string(c.mode) == "empty") {
            EXPECT_EQ(Kept(3001).first, "(none)");
        }
        EXPECT_EQ(manager->editWindow->scripts.size(), c.script ? 1u : 0u);
        EXPECT_TRUE(InEditor().empty());
        EXPECT_TRUE(TemporaryFolderIsEmpty());
    }
}

TEST_F(ImageEditorTest, AFileOrLinkAlreadyInTheImagesPlaceIsNeverWrittenThrough) {
    // Another program puts something where the image goes as soon as its folder is made.
    const auto victim = Root() / "victim.txt";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to another file" : "a file");
        std::ofstream(victim, std::ios::binary) << "victim";
        // Runs as each folder is made, before the image is written into it.
        vhost::windows::SetDirectoryCreatedHook([&](const std::string& folder) {
            const auto image = std::filesystem::path(folder) / "image.png";
            if (link) {
                std::filesystem::create_symlink(victim, image);
            } else {
                std::ofstream(image, std::ios::binary) << "planted";
            }
        });
        Mode("change");
        EXPECT_EQ(Edit(3001), "");
        ASSERT_TRUE(WorkersDone());
        // Cleared, so the hook of one case does not run in the next.
        vhost::windows::SetDirectoryCreatedHook({});
        std::ifstream in(victim, std::ios::binary);
        // The planted file or link target must keep its bytes.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "victim");
        // The editor was never started.
        EXPECT_TRUE(LogLines().empty()) << "the editor ran on it";
        EXPECT_EQ(State()->GetEditedImageIds().GetSize(), 0u);
        EXPECT_TRUE(InEditor().empty());
    }
}

TEST_F(ImageEditorTest, ASecondEditStartsFromTheSavedImageWithoutAskingTheService) {
    Mode("change");
    NewImage("first save");
    Edit(3001);
    ASSERT_TRUE(WorkersDone());
    cloud->ClearRequests();
    unsetenv("VESSIK_EDITOR_IMAGE");  // the editor appends "+edited" to what it opened
    // The kept image from the first edit is opened, so no request goes to the service.
    Edit(3001);
    ASSERT_TRUE(WorkersDone());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Kept(3001).first, "first save+edited");
    EXPECT_EQ(manager->editWindow->scripts.back(), Script(3001, "first save+edited"));
}

TEST_F(ImageEditorTest, TheFileExtensionComesFromTheMediaTypesFixedList) {
    const std::string imagePath = ServiceImagePath();
    struct Case {
        const char* contentType;
        const char* extension;
    };
    const Case cases[] = {
        {"image/jpeg", "image.jpg"},
        {" Image/GIF ; name=x.exe", "image.gif"},
        {"image/svg+xml", "image.png"},
        {"application/x-sh", "image.png"},
    };
    Mode("change");
    NewImage("drawn");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        State()->ClearEditedImages();
        manager->editWindow->scripts.clear();
        // Sets the content type the service answers for the image, which decides the file's
        // extension.
        cloud->PutFile(imagePath, c.contentType, "service bytes");
        // The log is removed so that each case has exactly one start line.
        std::filesystem::remove(log);
        Edit(3001);
        ASSERT_TRUE(WorkersDone());
        const auto starts = LogLines("start ");
        ASSERT_EQ(starts.size(), 1u);
        // The start line ends with the image path, so the file name of the whole line is the
        // image's name.
        EXPECT_EQ(std::filesystem::path(starts[0]).filename(), c.extension);
        // The page is told of a PNG whatever the file's type.
        EXPECT_EQ(manager->editWindow->scripts, std::vector<std::string>{Script(3001, "drawn")});
    }
}

TEST_F(ImageEditorTest, AViewpointInTheEditorStartsNoSecondOne) {
    Hold();
    Mode("unchanged");
    EXPECT_EQ(Edit(3001), "");
    // Waits until the first editor is holding, so the second Edit finds 3001 already in the
    // editor.
    ASSERT_TRUE(WaitForLogLines("holding", 1));
    EXPECT_EQ(Edit(3001), "");
    EXPECT_EQ(InEditor(), std::vector<Int32>{3001});
    EXPECT_EQ(EditorWorkers::Instance().Running(), 1u);
    Release();
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(LogLines("start ").size(), 1u);
    EXPECT_TRUE(InEditor().empty());
}

TEST_F(ImageEditorTest, TwoEditorsRunAtOnceAndEachKeepsItsOwnImage) {
    // Viewpoint 3002 has no service image; an earlier edit gave it one.
    {
        // Written under the lock that the workers also use for these tables.
        std::lock_guard lock(State()->EditorTablesLock);
        GSHandle image = BMAllocateHandle(5, 0, 0);
        BNCopyMemory(*image, "older", 5);
        // The extension given here is kept through the edit, so 3002 stays gif below while 3001
        // gets png from the service.
        State()->EditedImages.Add(3002, {image, "gif"});
    }
    Hold();
    Mode("change");
    Edit(3001);
    Edit(3002);
    // Both editors hold at once, so two workers are running together.
    ASSERT_TRUE(WaitForLogLines("holding", 2));
    EXPECT_EQ(EditorWorkers::Instance().Running(), 2u);
    Release();
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(Kept(3002), (std::pair<std::string, std::string>{"older+edited", "gif"}));
    EXPECT_EQ(Kept(3001).second, "png");
    EXPECT_EQ(manager->editWindow->scripts.size(), 2u);
    EXPECT_TRUE(InEditor().empty());
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(ImageEditorTest, PublishingTheEditSendsTheImagesSavedInTheEditorInTheOrderSaved) {
    // Viewpoint 3002 has no service image; an earlier edit gave it one, which it saves last.
    {
        std::lock_guard lock(State()->EditorTablesLock);
        GSHandle image = BMAllocateHandle(5, 0, 0);
        BNCopyMemory(*image, "older", 5);
        State()->EditedImages.Add(3002, {image, "png"});
    }
    const std::string first("\x89PNG\r\n\x1a\nfirst", 13);
    const std::string second("\x89PNG\r\n\x1a\nsecond", 14);
    Mode("change");
    for (const auto& [viewpoint, bytes] : {std::pair{3001, first}, std::pair{3002, second}}) {
        NewImage(bytes);
        Edit(viewpoint);
        // Each edit finishes before the next starts, so 3001 is saved before 3002.
        ASSERT_TRUE(WorkersDone());
    }
    cloud->ClearRequests();

    EXPECT_EQ(Call("editDialogPublish", Text(R"({"Title": "Edited in the editor"})")), "true");
    const std::string issue = "/v3/hubs/hub-north/projects/101/Issues/1001";
    // The issue is sent first, then each saved viewpoint is fetched and sent, in the order saved.
    EXPECT_EQ(SentTargets(),
              (std::vector<std::string>{"PUT " + issue, "GET " + issue + "/Viewpoints/3001",
                                        "PUT " + issue + "/Viewpoints/3001",
                                        "GET " + issue + "/Viewpoints/3002",
                                        "PUT " + issue + "/Viewpoints/3002"}));
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 5u);
    // Indices 2 and 4 are the two viewpoint PUTs.
    for (const auto& [index, bytes] : {std::pair{2, first}, std::pair{4, second}}) {
        const cloud::MultipartPart* image = sent[index].Part("viewpoint.png");
        ASSERT_NE(image, nullptr) << index;
        EXPECT_EQ(std::string(image->body), bytes) << index;
    }
    // Publishing empties the kept images.
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
    EXPECT_EQ(manager->calls, std::vector<std::string>{"close 3"});
}

TEST_F(ImageEditorTest, AResultAfterLogoutIsDropped) {
    Hold();
    Mode("change");
    Edit(3001);
    ASSERT_TRUE(WaitForLogLines("holding", 1));
    // Logging out while the editor holds; the result it saves afterwards must be dropped.
    EXPECT_EQ(Call("logout"), "true");
    Release();
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(LogLines("end ").size(), 1u);  // the editor did save
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
    EXPECT_TRUE(InEditor().empty());
    EXPECT_TRUE(manager->editWindow->scripts.empty());
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(ImageEditorTest, UnloadingEndsAnOpenEditorAndJoinsItsWorker) {
    Hold();
    Mode("change");
    Edit(3001);
    Edit(3003 /* not an image of issue 1001: nothing to fetch */);
    ASSERT_TRUE(WaitForLogLines("holding", 1));
    const auto starts = LogLines("start ");
    ASSERT_EQ(starts.size(), 1u);
    // substr(6) skips "start ", and stoi reads the pid up to the next space.
    const pid_t pid = std::stoi(starts[0].substr(6));

    // What FreeData does; the editor is never released.
    EditorWorkers::Instance().StopAndJoinAll();
    EXPECT_EQ(EditorWorkers::Instance().Registered(), 0u);
    EXPECT_EQ(kill(pid, 0), -1);  // ended and reaped
    EXPECT_EQ(errno, ESRCH);
    // The editor ended before it could save.
    EXPECT_TRUE(LogLines("end ").empty());
    // Posted work runs now, so any result delivered late would show up below.
    vhost::MainLoop()->RunUntilIdle();
    EXPECT_TRUE(manager->editWindow->scripts.empty());
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
    EXPECT_TRUE(TemporaryFolderIsEmpty());

    // Editing works again afterwards (an add-on started anew).
    Release();
    // Unset, so the new editor does not wait on the pipe.
    unsetenv("VESSIK_EDITOR_HOLD");
    State()->ClearEditedImages();
    Edit(3001);
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(State()->GetEditedImageIds().GetSize(), 1u);
}

TEST_F(ImageEditorTest, NothingStartsWithoutTheIssueUnderEditOrAThread) {
    // The next worker start fails, so no editor is registered.
    EditorWorkers::FailNextStartForTesting();
    EXPECT_EQ(Edit(3001), "");
    EXPECT_TRUE(InEditor().empty());
    EXPECT_EQ(EditorWorkers::Instance().Registered(), 0u);

    // With no issue under edit, nothing starts and no request is sent.
    State()->EditedIssue.reset();
    EXPECT_EQ(Edit(3001), "");
    EXPECT_TRUE(InEditor().empty());
    EXPECT_EQ(EditorWorkers::Instance().Registered(), 0u);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(ImageEditorTest, TheDefaultProgramNameIsFoundByItsRegistrationOrInTheSystemFolder) {
    // Without the variable, the settings fall back to their default program name.
    unsetenv("VESSIK_IMAGE_EDITOR");
    mirlec::services::configuration::DeploymentSettings::Reload();
    ASSERT_EQ(mirlec::services::configuration::DeploymentSettings::Current().imageEditor.ToUtf8(),
              "mspaint");
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\mspaint.exe";
    // A machine with Paint registered, and one with Paint in its system folder only.
    const auto system = Root() / "System32";
    std::filesystem::create_directory(system);
    // A copy of the editor program stands under the default name in the folder made here.
    std::filesystem::copy_file(VK_EDITOR_PROGRAM, system / "mspaint.exe");
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "registered" : "in the system folder");
        std::filesystem::remove(log);
        if (registered) {
            vhost::windows::SetRegistryDefaultValue(HKEY_LOCAL_MACHINE, key, VK_EDITOR_PROGRAM);
        } else {
            vhost::windows::SetSystemDirectory(system.string());
        }
        Mode("change");
        NewImage(std::string("\x89PNG\r\n\x1a\nedited", 14));
        EXPECT_EQ(Edit(3001), "");
        ASSERT_TRUE(WorkersDone());
        EXPECT_EQ(LogLines("start ").size(), 1u);
        EXPECT_EQ(State()->GetEditedImageIds().GetSize(), 1u);
        // The registration and the system folder are cleared, so the next case finds the program
        // only the other way.
        vhost::windows::ClearRegistry();
        vhost::windows::SetSystemDirectory(std::nullopt);
        State()->ClearEditedImages();
    }

    // Neither: nothing runs, and the debug output names the program.
    std::filesystem::remove(log);
    // Cleared, so only the message of the failed lookup is compared.
    vhost::ClearRecorded("debug");
    Edit(3001);
    ASSERT_TRUE(WorkersDone());
    EXPECT_TRUE(LogLines("start ").empty());
    EXPECT_EQ(vhost::Recorded("debug"),
              std::vector<std::string>{"image editor: the program \"mspaint\" is not registered, "
                                       "not in the system folder and not in a folder of PATH\n"});
}

TEST_F(ImageEditorTest, AProgramThatIsNotAnAbsolutePathIsNeverRun) {
    // A bare name, a line with arguments and an empty string: none is an absolute path, so none is
    // run.
    for (const char* program : {"vessik-editor", "sh -c true", ""}) {
        SCOPED_TRACE(program);
        setenv("VESSIK_IMAGE_EDITOR", program, 1);
        mirlec::services::configuration::DeploymentSettings::Reload();
        Edit(3001);
        ASSERT_TRUE(WorkersDone());
        EXPECT_TRUE(LogLines().empty());
        EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
        EXPECT_TRUE(InEditor().empty());
        EXPECT_TRUE(TemporaryFolderIsEmpty());
    }
}

// Without access for the user alone (the user's identity cannot be read) nothing private can be
// made: the edit stops with a debug line, and no folder or file is made with default rights.
TEST_F(ImageEditorTest, WithoutOwnerOnlyAccessNothingIsWrittenAndNoEditorRuns) {
    // Failing this makes the user's identity unreadable, so no owner-only folder or file can be
    // made.
    vhost::InjectFailure("OpenProcessToken", APIERR_GENERAL, -1);
    Mode("change");
    NewImage("drawn");
    vhost::ClearRecorded("debug");
    EXPECT_EQ(Edit(3001), "");
    ASSERT_TRUE(WorkersDone());
    EXPECT_TRUE(LogLines().empty());
    // No folder or file was made at all.
    EXPECT_TRUE(vhost::Recorded("files").empty());
    EXPECT_TRUE(TemporaryFolderIsEmpty());
    EXPECT_TRUE(State()->GetEditedImageIds().IsEmpty());
    EXPECT_TRUE(manager->editWindow->scripts.empty());
    EXPECT_THAT(Debug(), ::testing::Contains(::testing::HasSubstr(
                             "image editor: no access for the user alone can be had")));
}

}  // namespace
}  // namespace vessik::bridgetest
