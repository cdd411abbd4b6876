// The issue creation dialogs through the page object against the stand-in cloud: the opening
// functions and their posted steps, the create dialog's page (capture, image, confirm, cancel)
// with the temporary sphere of a picked location, and the create-from-views dialog's page.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/APIGuid.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Handlers/CreateIssueDialogs.hpp"
#include "Host/detail/Host.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/Picture.hpp"
#include "Json/Base64.hpp"
#include "PageCloudTest.hpp"
#include "Snapshot/SnapshotExport.hpp"

namespace vessik::bridgetest {
namespace {

using cloud::Misbehaviour;
using cloud::RouteMatch;

// The issues route of hub "hub-north", project 101, the pair SetUp chooses; viewpoint uploads and
// issue lookups extend it with "/" and the issue's id.
const std::string IssuesPath = "/v3/hubs/hub-north/projects/101/Issues";
// The script each ending dialog in these tests sends to the main palette, both after a confirmed
// creation and after a failed one.
constexpr const char* FirstPage = "ApplyFilter({Page: 1});";
// The PNG the page sets as the issue's picture: not the snapshot's.
const std::string& PagePicture() {
    // Built once, on the first call, by the static's lambda: a 3 x 2 picture with one red pixel,
    // so its bytes differ from the snapshot's. It is empty only if encoding fails, which the image
    // test asserts against before using it.
    static const std::string bytes = [] {
        vhost::Image image(3, 2, 3);
        image.Set(1, 1, vhost::Rgb{200, 30, 30});
        const auto png = vhost::EncodePng(image);
        return png ? std::string(png->begin(), png->end()) : std::string();
    }();
    return bytes;
}

// Each test starts with a 3D front window, a model holding one wall, a window manager that records
// the dialogs' calls, and a chosen project whose requests are already cleared.
class CreateIssueDialogsTest : public PageCloudTest {
protected:
    // The base setup runs before Model() or cloud is touched here.
    void SetUp() override {
        PageCloudTest::SetUp();
        // The image folder the snapshots use is this test's own.
        ASSERT_EQ(SnapshotExport::GetTempImageFolder(), SnapshotExport::MakeTempImageFolder());
        // The 3D window is the front one and the model holds a unit-box wall at the origin.
        Model().SetFrontWindow(APIWind_3DModelID);
        vhost::ElementSpec wall;
        wall.type = API_WallID;
        wall.box = API_Box3D{0, 0, 0, 1, 1, 1};
        Model().AddElement(wall);
        // Installed so that each dialog's reload, show and close lands in manager->calls, and each
        // script sent to the main palette lands in its scripts.
        mirlec::controllers::IWindowManager::Install(manager);
        // Choosing the project sends requests of its own; clearing them lets each test's Sent()
        // start with what the test itself caused.
        ASSERT_EQ(Choose("hub-north", 101), "true");
        cloud->ClearRequests();
    }

    // The host's model, fetched again on each call.
    static vhost::Model& Model() { return vhost::Host::Current()->GetModel(); }
    // The undo stack's command names in the order Commands() gives them; the tests compare whole
    // sequences and read back() as the latest command.
    static std::vector<std::string> UndoNames() {
        std::vector<std::string> names;
        for (const auto& command : Model().Undo().Commands()) names.push_back(command.name);
        return names;
    }

    // "createIssueFromLocation" with the user's click at the point, its step run: the create
    // dialog's state with its temporary sphere.
    void OpenFromLocation(API_Coord3D point = {2.0, 1.0, 0.5}) {
        // The call only posts the pick and answers "true" at once; the queued point is consumed
        // when the loop runs the posted step, and only then is the dialog reloaded and shown.
        ASSERT_EQ(Call("createIssueFromLocation"), "true");
        Model().GetPointInput().Queue(point);
        Loop().RunUntilIdle();
        ASSERT_EQ(manager->calls, (std::vector<std::string>{"reload 2", "show 2"}));
        ASSERT_TRUE(State()->TemporarySphere.has_value());
        // Cleared so the calling test sees only what follows the opening; the failing-creation
        // test needs this, because each of its rounds opens the dialog again and asserts the exact
        // calls.
        manager->calls.clear();
        manager->mainPalette->scripts.clear();
    }

    // Dereferences the optional, so it is called only once the temporary sphere is known to be
    // there.
    GS::Guid TemporarySphere() const { return APIGuid2GSGuid(*State()->TemporarySphere); }

    // Copies the whole handle, BMGetHandleSize bytes, so embedded zero bytes survive; with no
    // snapshot image the result is empty.
    static std::string SnapshotBytes() {
        const GSHandle image = State()->SnapshotImage;
        return image == nullptr ? std::string() : std::string(*image, BMGetHandleSize(image));
    }

    // Copied into a std::string to get a terminated buffer. A parse error leaves a document that
    // is not an object, which callers check with IsObject before reading members.
    static rapidjson::Document Parse(std::string_view text) {
        rapidjson::Document document;
        document.Parse(std::string(text).c_str());
        return document;
    }

    // The viewpoint parts of a multipart viewpoint upload: its JSON, parsed, and its picture.
    struct SentViewpoint {
        rapidjson::Document input;
        std::string image;
    };
    // The parts are found by name, "viewpointInput" for the JSON and "viewpoint.png" for the
    // picture. If either part is missing, the failure is recorded and an empty result comes back,
    // so the caller's IsObject assertion stops the test without a crash.
    static SentViewpoint ViewpointOf(const cloud::LoggedRequest& request) {
        SentViewpoint sent;
        EXPECT_TRUE(request.multipartOk) << request.target;
        const cloud::MultipartPart* input = request.Part("viewpointInput");
        const cloud::MultipartPart* image = request.Part("viewpoint.png");
        if (input == nullptr || image == nullptr) {
            ADD_FAILURE() << "no viewpoint parts in " << request.target;
            return sent;
        }
        EXPECT_EQ(image->contentType, "image/png");
        sent.input = Parse(input->body);
        sent.image = std::string(image->body);
        return sent;
    }

    // Shared, so that Install can hold it while the fixture still reads its calls and scripts.
    std::shared_ptr<ManagerWithMainPalette> manager = std::make_shared<ManagerWithMainPalette>();
};

TEST_F(CreateIssueDialogsTest, FromALocationConfirmedSendsIssueViewpointAndPictureAndMarksIt) {
    // Set to placed beforehand, so the "0" below shows that opening resets it.
    mirlec::services::SphereLib::GetInstance()->spherePlaced = true;
    ASSERT_EQ(Call("createIssueFromLocation"), "true");
    // Posted: nothing picked or shown yet, and the page is told no sphere is placed.
    EXPECT_EQ(Call("getSpherePlaced"), "0");
    EXPECT_TRUE(manager->calls.empty());

    // The pick is answered only now; Pending() at 0 shows the posted step consumed the point.
    Model().GetPointInput().Queue({2.0, 1.0, 0.5});
    Loop().RunUntilIdle();
    EXPECT_EQ(Model().GetPointInput().Pending(), 0u);
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"reload 2", "show 2"}));
    EXPECT_EQ(manager->mainPalette->scripts,
              (std::vector<std::string>{"closeLocalizeHelpScreen()"}));
    EXPECT_EQ(Call("getSpherePlaced"), "1");
    ASSERT_TRUE(State()->TemporarySphere.has_value());
    const GS::Guid sphere = TemporarySphere();
    ASSERT_NE(Model().FindElement(sphere), nullptr);
    ASSERT_TRUE(State()->PickedLocation.has_value());

    // The dialog's page: capture, its own picture, confirm.
    EXPECT_EQ(Call("extractViewpoint").rfind("\"data:image/png;base64, ", 0), 0u);
    // Replaces the captured picture, which is why the uploaded viewpoint below carries
    // PagePicture() and not the snapshot.
    EXPECT_EQ(Call("setIssueImage", Text(Base64Encode(PagePicture()).c_str())), "true");
    manager->calls.clear();
    manager->mainPalette->scripts.clear();
    // The page's "Views" member is sent with the request; the issue body below must not carry it.
    EXPECT_EQ(Call("confirmCreateIssueDialog",
                   Text(R"({"Title":"Leak at the door","Description":"Water","Views":["x"]})")),
              "true");

    const auto sent = Sent();
    // The issue, its viewpoint, then the issue looked up again (with its viewpoints).
    ASSERT_GE(sent.size(), 3u) << ::testing::PrintToString(SentTargets());
    EXPECT_EQ(sent[0].method + " " + sent[0].path, "POST " + IssuesPath);
    const rapidjson::Document issue = Parse(sent[0].body);
    ASSERT_TRUE(issue.IsObject());
    EXPECT_STREQ(issue["Title"].GetString(), "Leak at the door");
    EXPECT_STREQ(issue["Description"].GetString(), "Water");
    EXPECT_FALSE(issue.HasMember("Views"));

    // The issue id is taken from the viewpoint path: for ".../Issues/57/Viewpoints", skipping the
    // issues path and its "/" leaves "57/Viewpoints", and cutting at the next "/" leaves "57".
    const std::string created = sent[1].path.substr(IssuesPath.size() + 1);
    const std::string issueId = created.substr(0, created.find('/'));
    EXPECT_EQ(sent[1].method + " " + sent[1].path,
              "POST " + IssuesPath + "/" + issueId + "/Viewpoints");
    const SentViewpoint viewpoint = ViewpointOf(sent[1]);
    EXPECT_EQ(viewpoint.image, PagePicture());
    ASSERT_TRUE(viewpoint.input.IsObject());
    ASSERT_TRUE(viewpoint.input.HasMember("ManualLocation"));
    // The manual location is the point picked in this test, 2.0 for X and 0.5 for Z.
    EXPECT_DOUBLE_EQ(viewpoint.input["ManualLocation"]["X"].GetDouble(), 2.0);
    EXPECT_DOUBLE_EQ(viewpoint.input["ManualLocation"]["Z"].GetDouble(), 0.5);
    EXPECT_EQ(sent[2].method + " " + sent[2].path, "GET " + IssuesPath + "/" + issueId);

    // The sphere now marks the new issue's first viewpoint.
    const auto tracker = mirlec::services::SphereTracker::GetInstance();
    // The tag is read from the sphere element itself; the tracker separately maps the viewpoint id
    // back to this same sphere.
    const auto tag = tracker->ReadSphereTag(GSGuid2APIGuid(sphere));
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(std::to_string(tag->issue.Get()), issueId);
    const API_Guid* tracked = tracker->viewpointSpheres.GetPtr(tag->viewpoint.Get());
    ASSERT_NE(tracked, nullptr);
    EXPECT_EQ(APIGuid2GSGuid(*tracked), sphere);
    // No longer temporary, yet still in the model, because it now marks the viewpoint.
    EXPECT_FALSE(State()->TemporarySphere.has_value());
    EXPECT_NE(Model().FindElement(sphere), nullptr);
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 2"}));
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{FirstPage}));

    // The dialog's end leaves the marker in place.
    mirlec::services::WebIncommingInteractions::DiscardTemporarySphere();
    EXPECT_NE(Model().FindElement(sphere), nullptr);
    EXPECT_EQ(UndoNames(),
              (std::vector<std::string>{"creating clashpinpoint", "creating clashpinpoint"}));
}

TEST_F(CreateIssueDialogsTest, PlainDialogForgetsThePickedPointAndSendsNoViewpointBeforeACapture) {
    // A point left over from an earlier pick, which the plain dialog's opening must clear.
    State()->PickedLocation = mirlec::services::PickedPoint{1, 2, 3};
    ASSERT_EQ(Call("createIssue"), "true");
    EXPECT_TRUE(manager->calls.empty());
    Loop().RunUntilIdle();
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"reload 2", "show 2"}));
    EXPECT_FALSE(State()->PickedLocation.has_value());
    EXPECT_FALSE(State()->TemporarySphere.has_value());

    manager->calls.clear();
    // With no capture and no sphere, confirming sends the issue alone, without a viewpoint upload
    // or a lookup.
    EXPECT_EQ(Call("confirmCreateIssueDialog", Text(R"({"Title":"Plain"})")), "true");
    EXPECT_EQ(SentTargets(), (std::vector<std::string>{"POST " + IssuesPath}));
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 2"}));
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{FirstPage}));
    // No sphere was made, so no command was recorded.
    EXPECT_TRUE(UndoNames().empty());
}

TEST_F(CreateIssueDialogsTest, CancelRemovesTheTemporarySphereInOneCommand) {
    OpenFromLocation();
    const GS::Guid sphere = TemporarySphere();
    // The sphere is gone at once, before the dialog's end runs.
    EXPECT_EQ(Call("cancelCreateIssueDialog"), "true");
    EXPECT_EQ(Model().FindElement(sphere), nullptr);
    EXPECT_FALSE(State()->TemporarySphere.has_value());
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 2"}));
    EXPECT_TRUE(Sent().empty());
    // The dialog's end finds nothing more to remove.
    mirlec::services::WebIncommingInteractions::DiscardTemporarySphere();
    EXPECT_EQ(UndoNames(),
              (std::vector<std::string>{"creating clashpinpoint", "removing temp sphere"}));
    // The removal is a single command with one change that succeeded, and the later discard adds
    // none.
    const auto& removal = Model().Undo().Commands().back();
    EXPECT_EQ(removal.changes.size(), 1u);
    EXPECT_EQ(removal.result, NoError);
}

// A request the page's text does not give is no confirmation: the dialog stays as it is, with its
// sphere, and nothing is sent.
TEST_F(CreateIssueDialogsTest, AnUnreadableRequestEndsNoDialogAndCreatesNothing) {
    OpenFromLocation();
    const GS::Guid sphere = TemporarySphere();
    const std::vector<std::string> undo = UndoNames();
    // Both confirming functions get each bad argument: unparsable JSON, an empty text, and a
    // number.
    for (const char* function : {"confirmCreateIssueDialog", "crt_views_Publish"}) {
        for (const GS::Ref<JS::Base>& request : {Text("{not json"), Text(""), Number(1)}) {
            SCOPED_TRACE(std::string(function) + " " + JS::Describe(request));
            // All recordings are cleared before each call, so the counts that follow belong to
            // that call alone: exactly one debug line and no report.
            vhost::ClearAllRecorded();
            EXPECT_EQ(Call(function, request), "false");
            EXPECT_TRUE(Reports().empty());
            EXPECT_EQ(Debug().size(), 1u);
        }
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_TRUE(manager->mainPalette->scripts.empty());
    ASSERT_TRUE(State()->TemporarySphere.has_value());
    EXPECT_EQ(TemporarySphere(), sphere);
    EXPECT_NE(Model().FindElement(sphere), nullptr);
    // Neither function may have added or removed an undo command.
    EXPECT_EQ(UndoNames(), undo);
}

TEST_F(CreateIssueDialogsTest, ACreationThatFailsRemovesTheSphereAndEndsTheDialog) {
    struct Case {
        const char* what;
        std::string route;
        Misbehaviour misbehaviour;
        const char* answer;
        std::size_t reports;
    };
    // Each case fails one POST, once. A refused or dropped issue answers "true" with no report.
    // The third route, the issues path with a trailing "/", matches the viewpoint upload; that
    // failure raises, so the answer is "undefined" and one report reaches the page.
    const Case cases[] = {
        {"issue refused", IssuesPath, Misbehaviour::WithStatus(500, "{}"), "true", 0},
        {"issue dropped", IssuesPath, Misbehaviour::Drop(), "true", 0},
        // The issue exists, but its viewpoint's upload raised: there is no pinpoint to mark, and
        // the page gets the failure's report.
        {"viewpoint dropped", IssuesPath + "/", Misbehaviour::Drop(), "undefined", 1},
    };
    for (const Case& c : cases) {
        OpenFromLocation();
        // Captures a viewpoint so that confirming would go on to upload one, and clears the
        // requests the capture made.
        ASSERT_FALSE(Call("extractViewpoint").empty());
        cloud->ClearRequests();
        vhost::ClearRecorded("report");
        const GS::Guid sphere = TemporarySphere();
        cloud->Misbehave(RouteMatch{"POST", c.route}, c.misbehaviour, 1);
        EXPECT_EQ(Call("confirmCreateIssueDialog", Text(R"({"Title":"Refused"})")), c.answer)
            << c.what;
        EXPECT_EQ(Reports().size(), c.reports) << c.what;
        // In every case the sphere is removed in its own undo command, and the tracker marks no
        // viewpoint.
        EXPECT_EQ(Model().FindElement(sphere), nullptr) << c.what;
        EXPECT_FALSE(State()->TemporarySphere.has_value()) << c.what;
        EXPECT_TRUE(mirlec::services::SphereTracker::GetInstance()->viewpointSpheres.IsEmpty())
            << c.what;
        EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 2"})) << c.what;
        EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{FirstPage})) << c.what;
        EXPECT_EQ(UndoNames().back(), "removing temp sphere") << c.what;
        // Nothing after the failed step: no further upload, no lookup.
        const auto sent = Sent();
        // The last request sent is the failed POST, flagged by its misbehaviour, so nothing was
        // sent after it.
        ASSERT_FALSE(sent.empty()) << c.what;
        EXPECT_EQ(sent.back().method, "POST") << c.what;
        EXPECT_FALSE(sent.back().misbehaviour.empty()) << c.what;
        // Cleared because the next round's OpenFromLocation asserts the exact calls it expects.
        manager->calls.clear();
        manager->mainPalette->scripts.clear();
    }
}

// The issue and its viewpoint were made, but looking the issue up again failed: the dialog still
// ends, so the issue cannot be confirmed twice, and the marker stays in the model untagged.
TEST_F(CreateIssueDialogsTest, ACreatedIssueWhoseLookupFailsStillEndsTheDialog) {
    OpenFromLocation();
    ASSERT_FALSE(Call("extractViewpoint").empty());
    cloud->ClearRequests();
    vhost::ClearRecorded("report");
    const GS::Guid sphere = TemporarySphere();
    // Only the lookup, a GET below the issues path, is dropped, once; the issue and viewpoint
    // POSTs before it succeed.
    cloud->Misbehave(RouteMatch{"GET", IssuesPath + "/"}, Misbehaviour::Drop(), 1);
    EXPECT_EQ(Call("confirmCreateIssueDialog", Text(R"({"Title":"Made"})")), "undefined");
    EXPECT_EQ(Reports().size(), 1u);
    const auto sent = Sent();
    // Issue, viewpoint and the failed lookup: exactly three requests.
    ASSERT_EQ(sent.size(), 3u) << ::testing::PrintToString(SentTargets());
    EXPECT_EQ(sent[2].method, "GET");
    EXPECT_FALSE(sent[2].misbehaviour.empty());
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 2"}));
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{FirstPage}));
    EXPECT_FALSE(State()->TemporarySphere.has_value());
    // The sphere stays in the model, but with the lookup lost it is not recorded against any
    // viewpoint.
    EXPECT_NE(Model().FindElement(sphere), nullptr);
    EXPECT_TRUE(mirlec::services::SphereTracker::GetInstance()->viewpointSpheres.IsEmpty());
    // The dialog's end removes nothing.
    mirlec::services::WebIncommingInteractions::DiscardTemporarySphere();
    EXPECT_NE(Model().FindElement(sphere), nullptr);
}

TEST_F(CreateIssueDialogsTest, ASphereThatCannotBeMadeIsNotTemporaryAndTheDialogStillOpens) {
    // Element creation fails, so no sphere is made, while the pick and the dialog go ahead.
    vhost::InjectFailure("ACAPI_Element_Create", APIERR_GENERAL);
    ASSERT_EQ(Call("createIssueFromLocation"), "true");
    Model().GetPointInput().Queue({0, 0, 0});
    Loop().RunUntilIdle();
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"reload 2", "show 2"}));
    EXPECT_FALSE(State()->TemporarySphere.has_value());
    // The picked point is kept even though no sphere marks it.
    EXPECT_TRUE(State()->PickedLocation.has_value());

    EXPECT_EQ(Call("cancelCreateIssueDialog"), "true");
    // The creation command is still on the stack, and cancelling adds no removal because there is
    // no temporary sphere.
    EXPECT_EQ(UndoNames(), (std::vector<std::string>{"creating clashpinpoint"}));
}

TEST_F(CreateIssueDialogsTest, ACancelledPickOrNoActiveProjectOpensNothing) {
    // The pick cancelled: the help screen closes all the same.
    ASSERT_EQ(Call("createIssueFromLocation"), "true");
    // No point is queued, so the pick ends cancelled and no dialog is shown.
    Loop().RunUntilIdle();
    EXPECT_TRUE(manager->calls.empty());
    EXPECT_EQ(manager->mainPalette->scripts,
              (std::vector<std::string>{"closeLocalizeHelpScreen()"}));
    EXPECT_FALSE(State()->TemporarySphere.has_value());
    manager->mainPalette->scripts.clear();

    // Without an active project, none of the three openers shows a dialog, though each still
    // answers "true".
    State()->ActiveProject.reset();
    Model().GetPointInput().Queue({0, 0, 0});
    for (const char* function :
         {"createIssue", "createIssueFromLocation", "createIssueFromViews"}) {
        EXPECT_EQ(Call(function), "true") << function;
        Loop().RunUntilIdle();
        EXPECT_TRUE(manager->calls.empty()) << function;
    }
    // The point queued before the loop is still pending, so no opener started a pick.
    EXPECT_EQ(Model().GetPointInput().Pending(), 1u);
    EXPECT_TRUE(manager->mainPalette->scripts.empty());
    EXPECT_TRUE(UndoNames().empty());
    // Both confirming functions refuse, and nothing is sent.
    EXPECT_EQ(Call("confirmCreateIssueDialog", Text(R"({"Title":"x"})")), "false");
    EXPECT_EQ(Call("crt_views_Publish", Text(R"({"Views":[]})")), "false");
    EXPECT_TRUE(Sent().empty());
}

// A PNG signature and header chunk alone, claiming a picture of width x height.
std::string PngHeaderClaiming(std::uint32_t width, std::uint32_t height) {
    // Writes a value as four bytes, most significant first, as PNG requires for lengths, sizes and
    // CRCs.
    const auto bigEndian = [](std::uint32_t value) {
        std::string bytes;
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        return bytes;
    };
    // Width, height, 8-bit RGBA, no interlace.
    const std::string chunk =
        "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // The CRC-32 PNG uses, computed bit by bit over the type and data but not the length: it
    // starts from all ones, uses the reflected polynomial 0xEDB88320, and is complemented at the
    // end.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : chunk) {
        crc ^= static_cast<std::uint8_t>(c);
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The 8-byte signature, then the chunk's length, the chunk itself and its CRC.
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + chunk + bigEndian(~crc);
}

TEST_F(CreateIssueDialogsTest, SetIssueImageTakesAnyBytesAsTheyAreAndRefusesOnlyNoBytes) {
    ASSERT_FALSE(PagePicture().empty());
    // Taken without being decoded: the picture the image editor hands back may be a JPEG, and a
    // header may claim a picture far larger than its bytes.
    const struct {
        const char* what;
        std::string bytes;
    } taken[] = {
        {"a PNG picture", PagePicture()},
        {"a JPEG picture's start",
         std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
             "drawn in the editor\xFF\xD9"},
        {"a PNG header claiming 16384 x 16384 pixels", PngHeaderClaiming(16384, 16384)},
        {"a PNG cut short", PagePicture().substr(0, PagePicture().size() / 2)},
        {"one byte", "x"},
    };
    // Each input is stored exactly as given, and no debug line is written.
    for (const auto& c : taken) {
        SCOPED_TRACE(c.what);
        vhost::ClearRecorded("debug");
        EXPECT_EQ(Call("setIssueImage", Text(Base64Encode(c.bytes).c_str())), "true");
        EXPECT_EQ(SnapshotBytes(), c.bytes);
        EXPECT_TRUE(Debug().empty());
    }

    // A known picture is set first, so each refusal below can be shown to leave it unchanged.
    ASSERT_EQ(Call("setIssueImage", Text(Base64Encode(PagePicture()).c_str())), "true");
    const std::string noBytes = "setIssueImage refused: the text is not the Base64 of any bytes\n";
    const struct {
        const char* what;
        GS::Ref<JS::Base> argument;
        std::string refusal;
    } refused[] = {
        {"no argument",
         {},
         "setIssueImage refused: the function takes a text and was given none\n"},
        {"a number", Number(7), "setIssueImage refused: the argument is not a text\n"},
        {"the empty text", Text(""), noBytes},
        {"a data address", Text(("data:image/png;base64, " + Base64Encode(PagePicture())).c_str()),
         noBytes},
        {"foreign characters", Text("iVBO*w0K"), noBytes},
        {"a length of 4k + 1", Text("iVBORw0KG"), noBytes},
        {"padding alone", Text("=="), noBytes},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        vhost::ClearRecorded("debug");
        EXPECT_EQ(Call("setIssueImage", c.argument), "false");
        EXPECT_EQ(SnapshotBytes(), PagePicture());
        EXPECT_EQ(Debug(), std::vector<std::string>{c.refusal});
    }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CreateIssueDialogsTest, ViewListHasPerspectivesThenAxonometriesWithoutFolders) {
    // With no views, the answer is the text "[]" itself, given as a JSON string.
    EXPECT_EQ(Call("crt_views_GetAvailableViews"), "\"[]\"");

    // Every item goes into the public view map with the id "V".
    const auto add = [](const GS::Guid& parent, API_NavigatorItemTypeID type, const char* name) {
        return Model().AddNavigatorItem(API_PublicViewMap, parent, type, name, "V");
    };
    const GS::Guid axonometry = add({}, API_AxonometryNavItem, "Overview");
    const GS::Guid folder = add({}, API_FolderNavItem, "Studies");
    const GS::Guid nested = add(folder, API_PerspectiveNavItem, "Roof");
    add({}, API_SectionNavItem, "Section A");
    const GS::Guid entrance = add({}, API_PerspectiveNavItem, "Entrance");

    const rapidjson::Document views = Json("crt_views_GetAvailableViews");
    ASSERT_TRUE(views.IsArray());
    std::vector<std::string> listed;
    for (const auto& view : views.GetArray())
        listed.push_back(std::string(view["Name"].GetString()) + " " + view["Id"].GetString());
    const auto row = [](const char* name, const GS::Guid& guid) {
        return std::string(name) + " " + guid.ToUniString().ToUtf8();
    };
    // Both perspectives come first, Roof from inside the folder listed before Entrance, followed
    // by the axonometry. The folder and the section are left out.
    EXPECT_EQ(listed, (std::vector<std::string>{row("Roof", nested), row("Entrance", entrance),
                                                row("Overview", axonometry)}));
}

TEST_F(CreateIssueDialogsTest, IssuesFromViewsAreTitledByTheirViewsAndCarryTheirOwnCapture) {
    auto& window = Model().Get3DWindow();
    // Two views are saved with different eyes, at X 8 and X -7, and then the window is moved away.
    // Each capture must come from its own saved view, not from the current camera.
    ASSERT_TRUE(window.SetPerspective({8, -6, 4}, {0.5, 0.5, 0.5}, 50.0));
    const GS::Guid north =
        Model().AddNavigatorItem(API_PublicViewMap, {}, API_PerspectiveNavItem, "North", "A-01");
    ASSERT_TRUE(Model().Save3DView(north));
    ASSERT_TRUE(window.SetPerspective({-7, 5, 3}, {0.5, 0.5, 0.5}, 50.0));
    const GS::Guid south =
        Model().AddNavigatorItem(API_PublicViewMap, {}, API_PerspectiveNavItem, "South");
    ASSERT_TRUE(Model().Save3DView(south));
    ASSERT_TRUE(window.SetPerspective({0, 0, 20}, {0, 0, 0}, 50.0));

    ASSERT_EQ(Call("createIssueFromViews"), "true");
    Loop().RunUntilIdle();
    // This dialog is shown without a reload.
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"show 8"}));
    manager->calls.clear();

    const std::string request = R"({"Title":"Page title","Description":"Check","Views":[")" +
                                north.ToUniString().ToUtf8() + R"(",")" +
                                south.ToUniString().ToUtf8() + R"("]})";
    EXPECT_EQ(Call("crt_views_Publish", Text(request.c_str())), "true");

    const auto sent = Sent();
    // For each view, the issue is posted and then its viewpoint, alternating: issue, viewpoint,
    // issue, viewpoint.
    ASSERT_EQ(sent.size(), 4u);
    const struct {
        const char* title;
        double eyeX;
    } expected[] = {{"A-01 North", 8.0}, {"South", -7.0}};
    std::vector<std::string> pictures;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& issue = sent[2 * i];
        const auto& viewpoint = sent[2 * i + 1];
        EXPECT_EQ(issue.method + " " + issue.path, "POST " + IssuesPath);
        const rapidjson::Document body = Parse(issue.body);
        ASSERT_TRUE(body.IsObject());
        EXPECT_STREQ(body["Title"].GetString(), expected[i].title);
        EXPECT_STREQ(body["Description"].GetString(), "Check");
        EXPECT_EQ(viewpoint.method, "POST");
        const SentViewpoint captured = ViewpointOf(viewpoint);
        ASSERT_TRUE(captured.input.IsObject());
        ASSERT_TRUE(captured.input.HasMember("PerspectiveCamera"));
        EXPECT_NEAR(captured.input["PerspectiveCamera"]["CameraPosition"]["X"].GetDouble(),
                    expected[i].eyeX, 1e-9);
        EXPECT_FALSE(captured.input.HasMember("ManualLocation"));
        EXPECT_EQ(captured.image.substr(0, 4), "\x89PNG");
        pictures.push_back(captured.image);
    }
    // Each view has its own picture.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 8"}));
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{FirstPage}));
}

TEST_F(CreateIssueDialogsTest, IssuesFromNoViewsCreateNothingAndEndTheDialog) {
    // The dialog was never opened here, yet an empty list still closes it and refreshes the page,
    // without sending anything.
    EXPECT_EQ(Call("crt_views_Publish", Text(R"({"Title":"None","Views":[]})")), "true");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(manager->calls, (std::vector<std::string>{"close 8"}));
    EXPECT_EQ(manager->mainPalette->scripts, (std::vector<std::string>{FirstPage}));
}

}  // namespace
}  // namespace vessik::bridgetest
