// Pictures of the front window: saved as TIFF by the host, read back, deleted, converted to PNG;
// and the failures on the way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/HostFolders.hpp"
#include "GSRoot/GSException.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Json/Base64.hpp"
#include "KR_DTO/Snapshot.hpp"
#include "KR_DTO/SnapshotHolder.hpp"
#include "Snapshot/SnapshotExport.hpp"
#include "ViewpointTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using KR_DTO::Viewpoints::Snapshot;
using KR_DTO::Viewpoints::SnapshotHolder;

class SnapshotTest : public ViewpointHostTest {
protected:
    // Fixture for the capture tests: after the base host setup it checks the image folder, clears
    // earlier reports and records a handle baseline that later leak checks compare against.
    void SetUp() override {
        ViewpointHostTest::SetUp();
        // The image folder the snapshots use is this test's own.
        ASSERT_EQ(SnapshotExport::GetTempImageFolder(), SnapshotExport::MakeTempImageFolder());
        // Clearing the report channel here means any report a test finds later came from the
        // capture under test, not from setup.
        vhost::ClearRecorded(vhost::channel::Report);
        // Baseline for leak checks: tests compare BMGetLiveHandleCount with this after a holder
        // leaves scope or a capture fails, so any handle left allocated shows up as a difference.
        handlesBefore = BMGetLiveHandleCount();
    }

    // The host's temporary image folder of this test's root.
    static std::filesystem::path ImageFolder() {
        return SnapshotExport::MakeTempImageFolder().ToStdPath();
    }

    // Lists every entry of the image folder by file name, whatever its extension; a missing folder
    // gives an empty list instead of letting directory_iterator throw.
    static std::vector<std::string> TiffFiles() {
        std::vector<std::string> names;
        const auto folder = ImageFolder();
        if (!std::filesystem::exists(folder)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    static std::string Text(const KR_DTO::ValueProperty& property) {
        const auto text = property.Get<std::string>();
        return text ? *text : std::string("<none>");
    }

    // Copies the whole handle, sized by BMGetHandleSize, into a string so zero bytes inside the
    // PNG data are kept; the handle must not be null.
    static std::string HandleBytes(GSConstHandle handle) {
        return std::string(*handle, static_cast<std::size_t>(BMGetHandleSize(handle)));
    }

    // Live handle count taken in SetUp; it stays zero until SetUp runs.
    Int64 handlesBefore = 0;
};

// The folder must match the host's temporary-images special folder, and a failed folder lookup
// must give an empty location rather than raising an error.
TEST_F(SnapshotTest, TheFolderIsTheHostsTemporaryImageFolder) {
    IO::Location expected;
    const API_SpecFolderID id = API_TemporaryImagesFolderID;
    ASSERT_EQ(ACAPI_ProjectSettings_GetSpecFolder(&id, &expected), NoError);
    EXPECT_EQ(SnapshotExport::MakeTempImageFolder(), expected);
    EXPECT_FALSE(SnapshotExport::MakeTempImageFolder().IsEmpty());

    // After the injected failure the same call returns an empty location, so callers have to check
    // IsEmpty before using it.
    vhost::InjectFailure("ACAPI_ProjectSettings_GetSpecFolder", APIERR_GENERAL);
    EXPECT_TRUE(SnapshotExport::MakeTempImageFolder().IsEmpty());
}

// For both the 3D and the floor plan window, a capture must leave PNG bytes in the holder, the
// same bytes Base64-encoded in the snapshot with type "PNG", and a decoded image, and must delete
// its TIFF.
TEST_F(SnapshotTest, ACaptureHoldsThePngAsBase64TextAndAsAnImage) {
    for (const API_WindowTypeID kind : {APIWind_3DModelID, APIWind_FloorPlanID}) {
        SCOPED_TRACE(kind);
        Project().SetFrontWindow(kind);
        {
            SnapshotHolder holder;
            Snapshot snapshot;
            Snapshot::Capture(holder, snapshot);
            ASSERT_NE(holder.png, nullptr);
            const std::string png = HandleBytes(holder.png);
            // The first eight bytes must be the PNG file signature defined by the PNG standard.
            EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
            EXPECT_EQ(Text(snapshot.snapshot_type), "PNG");
            const std::string base64 = Text(snapshot.snapshot_data);
            // Padded Base64 text always has a length that is a multiple of four; for example 10
            // PNG bytes make 4 groups of 4, or 16 characters.
            EXPECT_EQ(base64.size() % 4, 0u);
            EXPECT_EQ(Base64Decode(base64), png);
            ASSERT_NE(holder.image, nullptr);
            EXPECT_FALSE(holder.image->IsEmpty());
            EXPECT_TRUE(TiffFiles().empty());  // read and deleted
        }
        EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);  // the holder released what it held
    }
}

// A 320 by 200 window must give a 320 by 200 image, so the capture saves at the window's own size
// without scaling.
TEST_F(SnapshotTest, TheSavedPictureIsThe3DWindowAtItsSize) {
    Project().SetFrontWindow(APIWind_3DModelID);
    ASSERT_TRUE(Project().Get3DWindow().SetSize(320, 200));
    SnapshotHolder holder;
    Snapshot snapshot;
    Snapshot::Capture(holder, snapshot);
    ASSERT_NE(holder.image, nullptr);
    EXPECT_EQ(holder.image->GetWidth(), 320u);
    EXPECT_EQ(holder.image->GetHeight(), 200u);
}

// When the save or the database lookup fails, the capture stays silent: it throws nothing, leaves
// both properties unset, leaves the holder empty, sends no report and leaks no handle.
TEST_F(SnapshotTest, ARefusedSaveGivesNoPictureNoMessageAndNoException) {
    Project().SetFrontWindow(APIWind_3DModelID);
    for (const char* operation :
         {"ACAPI_ProjectOperation_Save", "ACAPI_Database_GetCurrentDatabase"}) {
        SCOPED_TRACE(operation);
        // Each iteration injects its own failure, which applies to the next call of that
        // operation.
        vhost::InjectFailure(operation, APIERR_GENERAL);
        SnapshotHolder holder;
        Snapshot snapshot;
        EXPECT_NO_THROW(Snapshot::Capture(holder, snapshot));
        EXPECT_FALSE(snapshot.snapshot_type.HasValue());
        EXPECT_FALSE(snapshot.snapshot_data.HasValue());
        // A property keeps its serialisation name even when it has no value.
        EXPECT_EQ(snapshot.snapshot_type.GetName(), "snapshot_type");
        EXPECT_EQ(snapshot.snapshot_data.GetName(), "snapshot_data");
        EXPECT_EQ(holder.png, nullptr);
        EXPECT_EQ(holder.image, nullptr);
        EXPECT_TRUE(vhost::Recorded(vhost::channel::Report).empty());
        EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);
    }
}

// One step after a successful save that is made to fail, with the exception text it must raise and
// what it must leave behind.
struct FailureCase {
    // Name of the host operation to fail, as InjectFailure matches it.
    const char* operation;
    // Exact UTF-8 text expected from the GSException.
    const char* message;
    bool reported;        // "Failed to open source file" with an alert
    bool tiffLeftBehind;  // a file that could not be read stays
};

// Each case fails one step of reading the saved TIFF or converting it. Capture must throw with
// that step's text and free every handle, and the TIFF stays behind only when reading it failed,
// because the file is deleted once it has been read and before conversion.
TEST_F(SnapshotTest, FailuresAfterTheSaveThrowWithTheirTextsAndReleaseEveryHandle) {
    Project().SetFrontWindow(APIWind_3DModelID);
    const FailureCase cases[] = {
        {"IO::File::Open", "Failed to open temp tiff file", true, true},
        {"IO::File::GetDataLength", "Failed to retrieve temp tiff length", false, true},
        {"BMAllocateHandle", "failed to read temp tiff file", false, true},
        {"IO::File::ReadBin", "failed to read temp tiff file", false, true},
        {"ACAPI_Conversion_ConvertPicture", "failed to create png conversion", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // Removes files left by the previous case, since read failures leave their TIFF and the
        // count check at the end expects at most one file.
        for (const auto& name : TiffFiles()) std::filesystem::remove(ImageFolder() / name);
        // Reports from the previous case are cleared so the single-report check counts only this
        // capture.
        vhost::ClearRecorded(vhost::channel::Report);
        vhost::InjectFailure(c.operation, APIERR_GENERAL);
        SnapshotHolder holder;
        Snapshot snapshot;
        try {
            Snapshot::Capture(holder, snapshot);
            // Reached only if Capture returns normally, which every listed case forbids.
            ADD_FAILURE() << "no exception";
        } catch (const GS::GSException& e) {
            EXPECT_EQ(e.GetMessage().ToUtf8(), c.message);
            // All of these failures carry the same error ID; only the message tells them apart.
            EXPECT_EQ(e.GetID(), -7003);
        }
        EXPECT_EQ(holder.png, nullptr);
        EXPECT_EQ(BMGetLiveHandleCount(), handlesBefore);
        const auto reports = vhost::Recorded(vhost::channel::Report);
        // Only the open failure raises the host's source-file report as well as the exception.
        if (c.reported) {
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_NE(reports[0].find("Failed to open source file"), std::string::npos);
        } else {
            EXPECT_TRUE(reports.empty());
        }
        // For example, the ReadBin case expects one file and the conversion case expects none.
        EXPECT_EQ(TiffFiles().size(), c.tiffLeftBehind ? 1u : 0u);
    }
}

// Both captures fail at ReadBin so their TIFFs stay behind; two different names show that each
// capture generates a fresh GUID for its file name.
TEST_F(SnapshotTest, EverySnapshotUsesAFileNamedAfterANewGuid) {
    Project().SetFrontWindow(APIWind_3DModelID);
    for (int i = 0; i < 2; ++i) {
        vhost::InjectFailure("IO::File::ReadBin", APIERR_GENERAL);
        SnapshotHolder holder;
        Snapshot snapshot;
        EXPECT_THROW(Snapshot::Capture(holder, snapshot), GS::GSException);
    }
    const auto names = TiffFiles();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    for (const auto& name : names) {
        // 36 characters is the hyphenated text form of a GUID, and ".tiff" adds 5 more, 41 in all.
        EXPECT_EQ(name.size(), 36u + 5u) << name;
        EXPECT_EQ(name.substr(36), ".tiff") << name;
        // The name's first 36 characters must parse as a non-null GUID.
        EXPECT_FALSE(GS::Guid(GS::UniString(name.substr(0, 36).c_str(), CC_UTF8)).IsNull()) << name;
    }
}

// Checks the serialisation name of each listed Viewpoint member, in declaration order, and that a
// default viewpoint has no snapshot and no lines.
TEST_F(SnapshotTest, TheViewpointTransferRecordNamesItsMembersAndStaysEmpty) {
    const KR_DTO::Viewpoints::Viewpoint viewpoint;
    const std::vector<std::string> names = {viewpoint.index.GetName(),
                                            viewpoint.guid.GetName(),
                                            viewpoint.orthogonal_camera.GetName(),
                                            viewpoint.perspective_camera.GetName(),
                                            viewpoint.plan_camera_2d.GetName(),
                                            viewpoint.lines.GetName(),
                                            viewpoint.clipping_planes.GetName(),
                                            viewpoint.bitmaps.GetName(),
                                            viewpoint.snapshot.GetName(),
                                            viewpoint.components.GetName()};
    EXPECT_EQ(names,
              (std::vector<std::string>{"index", "guid", "orthogonal_camera", "perspective_camera",
                                        "plan_camera_2d", "lines", "clipping_planes", "bitmaps",
                                        "snapshot", "components"}));
    EXPECT_FALSE(viewpoint.snapshot.HasValue());
    EXPECT_TRUE(viewpoint.lines.GetItems().empty());
}

// Copying a ValueProperty copies its name and shares its current value; SetString on the original
// installs a new value instead of changing the shared one, so the copy keeps "PNG".
TEST(ValuePropertyTest, CopiesShareTheValueAndSettingReplacesIt) {
    KR_DTO::ValueProperty original("snapshot_type");
    original.SetString("PNG");
    const KR_DTO::ValueProperty copy = original;
    // Get returns a pointer-like result, so equality here means both point at the same string, not
    // only at equal text.
    EXPECT_EQ(copy.Get<std::string>(), original.Get<std::string>());  // one shared text
    EXPECT_EQ(copy.GetName(), "snapshot_type");
    original.SetString("JPG");
    EXPECT_EQ(*copy.Get<std::string>(), "PNG");
    EXPECT_EQ(*original.Get<std::string>(), "JPG");
    // Asking for a type other than the one stored gives null, not a conversion.
    EXPECT_EQ(original.Get<int>(), nullptr);
}

}  // namespace
}  // namespace vessik::viewpointstest
