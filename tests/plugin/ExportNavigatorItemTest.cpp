// KX09: a navigator item's view saved as IFC through the "General Export" translator.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "Commands/CallbackHandlers.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "PluginTestSupport.hpp"

using namespace vessik::plugintest;

namespace {

// Each test starts with one wall in the project and a perspective view item in the public view
// map. The host's live pointer count is recorded afterwards.
class ExportNavigatorItemTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        Add(API_WallID);
        view = Project().AddNavigatorItem(API_PublicViewMap, GS::Guid(), API_PerspectiveNavItem,
                                          "Generic Perspective", "3D");
        ASSERT_FALSE(view.IsNull());
        // Taken after every setup allocation, so later comparisons count only what the command
        // allocated and did not release.
        livePointers = BMGetLivePtrCount();
    }

    // A navigator item identifier in host memory, as the calling add-on allocates it.
    static API_Guid* NewNavItem(const GS::Guid& guid) {
        // Allocated in host memory because the command is expected to release it; the tests check
        // this by comparing BMGetLivePtrCount with the recorded count.
        auto* item = reinterpret_cast<API_Guid*>(BMAllocatePtr(sizeof(API_Guid), 0, 0));
        *item = GSGuid2APIGuid(guid);
        return item;
    }

    // With withResult false the "result" parameter is left out, and with a null navItem the
    // "navItem" parameter is left out. The answer fields are copied from the result after the
    // call, so they keep their defaults if the handler never touched the result.
    Answer Export(API_Guid* navItem, bool withResult = true) {
        auto result = NewResult();
        ParamList params;
        if (withResult) params.Pointer("result", result.get());
        if (navItem != nullptr) params.Pointer("navItem", navItem);
        Answer answer;
        answer.returned = CallbackHandlers::ExportNavigatorItemToIfc(params.Get(), nullptr, false);
        answer.ready = result->ready;
        answer.ok = result->value.ok;
        answer.text = result->value.text;
        return answer;
    }

    // Every "export.ifc" under the host's temporary folder.
    std::vector<std::filesystem::path> ExportedFiles() {
        IO::Location temporary;
        EXPECT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::TemporaryFolder, &temporary),
                  NoError);
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(temporary.ToStdPath(), ec))
            if (entry.path().filename() == "export.ifc") files.push_back(entry.path());
        return files;
    }

    // Read in binary mode so the whole file is compared unchanged.
    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    GS::Guid view;
    Int64 livePointers = 0;
};

}  // namespace

// Two exports of the same view land in different folders. Each file starts with the
// "ISO-10303-21;" header and names the translator. The front window is switched to the view, and
// two saves are recorded.
TEST_F(ExportNavigatorItemTest, SavesTheItemsViewIntoANewFolderEachTime) {
    const Answer first = Export(NewNavItem(view));
    EXPECT_EQ(first.returned, NoError);
    EXPECT_TRUE(first.ready);
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.text, "true");
    EXPECT_EQ(Project().GetFrontWindow().view, view);
    EXPECT_EQ(BMGetLivePtrCount(), livePointers);  // the identifier was released

    const Answer second = Export(NewNavItem(view));
    EXPECT_TRUE(second.ok);

    const auto files = ExportedFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_NE(files[0].parent_path(), files[1].parent_path());
    for (const auto& file : files) {
        const std::string text = Read(file);
        // rfind starting at position 0 is a prefix test: it returns 0 only if the text begins with
        // the header.
        EXPECT_EQ(text.rfind("ISO-10303-21;", 0), 0u) << file;
        EXPECT_NE(text.find("General Export"), std::string::npos);
    }
    const auto saves = vhost::Recorded(vhost::channel::Save);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_NE(saves[0].find("view \"3D Generic Perspective\" translator \"General Export\""),
              std::string::npos)
        << saves[0];
    EXPECT_TRUE(vhost::Recorded(vhost::channel::Report).empty());
}

// The cases run in order on the same host. The last case replaces the translator list with names
// that include "General export", which differs only in letter case, so the lookup does not ignore
// case.
TEST_F(ExportNavigatorItemTest, FailuresAnswerFalseAndReleaseTheItem) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* text;
        bool withItem;
    };
    // The translator list is changed last: the cases before it need "General Export".
    const std::vector<Case> cases = {
        {"no navItem parameter", [] {}, "no navigator item specified", false},
        {"the save fails",
         [] { vhost::InjectFailure("ACAPI_ProjectOperation_Save", APIERR_GENERAL); },
         "Error in APIDo_SaveID (pict): -2130313215", true},
        {"no \"General Export\" translator",
         [this] {
             Project().SetIfcTranslators({"Coordination View 2.0", "General export"});
         },
         "no \"General Export\" IFC translator", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const Answer answer = Export(c.withItem ? NewNavItem(view) : nullptr);
        EXPECT_EQ(answer.returned, NoError);
        EXPECT_TRUE(answer.ready);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.text, c.text);
        // The item is released on every failure path; the no-navItem case allocates none.
        EXPECT_EQ(BMGetLivePtrCount(), livePointers);
    }
    // Only the failed save is reported to the user, with the host's code.
    EXPECT_EQ(vhost::Recorded(vhost::channel::Report),
              std::vector<std::string>{"Error in APIDo_SaveID (pict): -2130313215"});
    // No case writes a file.
    EXPECT_TRUE(ExportedFiles().empty());
}

// Without "result" the call returns -7003. Nothing is saved and the front window keeps its null
// view, yet the item is still released.
TEST_F(ExportNavigatorItemTest, WithoutResultNothingHappensButTheItemIsReleased) {
    EXPECT_EQ(Export(NewNavItem(view), false).returned, -7003);
    EXPECT_EQ(BMGetLivePtrCount(), livePointers);
    EXPECT_TRUE(ExportedFiles().empty());
    EXPECT_TRUE(Project().GetFrontWindow().view.IsNull());
}

// A random guid is not in the project, so the answer is "unknown navigator item" and no file is
// written.
TEST_F(ExportNavigatorItemTest, AnUnknownItemAnswersFailureAndExportsNothing) {
    const Answer answer = Export(NewNavItem(GS::Guid::Generate()));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "unknown navigator item");
    EXPECT_TRUE(ExportedFiles().empty());
    EXPECT_EQ(BMGetLivePtrCount(), livePointers);
}
