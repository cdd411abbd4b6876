/*
 * Tests the STEP string escaping helper and saving the project as an IFC file through the C API.
 * IfcSaveTest fetches the export translator list in SetUp and kills each translator's handle in
 * TearDown, so tests borrow those handles through Translator without owning them. Save wraps a
 * path and IFC parameters into one ACAPI_ProjectOperation_Save call, and Read loads the written
 * file whole for text checks. The cases cover the translator list's handle accounting, the header
 * and data lines written for a chosen view and translator, and the parameter and path errors that
 * refuse a save without writing a file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Automation.hpp"
#include "ACAPI/IFC.hpp"
#include "ACAPI/ProjectOperation.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/IfcWriter.hpp"
#include "Host/detail/Model.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

TEST(StepString, EscapesQuotesBackslashesAndNonAscii) {
    // The third input is split into two literals after \x9F because a following e would otherwise
    // be read as one more hex digit of that escape.
    const struct {
        const char* utf8;
        const char* step;
    } cases[] = {
        {"General Export", "'General Export'"},
        {"it's", "'it''s'"},
        {"a\\b", "'a\\\\b'"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "'Gr\\X2\\00FC\\X0\\\\X2\\00DF\\X0\\e'"},
        {"\xF0\x9F\x98\x80", "'\\X4\\0001F600\\X0\\'"},
        {"tab\there", "'tab\\X2\\0009\\X0\\here'"},
        {"\xFF", "'\\X2\\FFFD\\X0\\'"},  // a malformed byte
    };
    // Streaming the input into the failure message names the failing case.
    for (const auto& c : cases) EXPECT_EQ(vhost::StepString(c.utf8), c.step) << c.utf8;
}

class IfcSaveTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Asserting in SetUp stops the test when the list cannot be fetched, so every test can
        // rely on translators_ being filled.
        ASSERT_EQ(ACAPI_IFC_GetIFCExportTranslatorsList(translators_), NoError);
    }

    void TearDown() override {
        // The list call hands the caller one handle per translator, as the first test checks, so
        // the fixture must release each one.
        for (API_IFCTranslatorIdentifier& t : translators_) BMKillHandle(&t.innerReference);
        HostTest::TearDown();
    }

    // Searches linearly by name and returns a reference into translators_, which stays valid until
    // TearDown; an unknown name throws rather than returning anything.
    const API_IFCTranslatorIdentifier& Translator(const char* name) {
        for (const API_IFCTranslatorIdentifier& t : translators_) {
            if (t.name == GS::UniString(name, CC_UTF8)) return t;
        }
        throw std::runtime_error("no such translator");
    }

    GSErrCode Save(const std::filesystem::path& path, const API_SavePars_Ifc& pars,
                   API_FTypeID type = APIFType_IfcFile) {
        IO::Location location(path);
        // Value-initialised so every field the test does not set is zero.
        API_FileSavePars fsp{};
        fsp.fileTypeID = type;
        // The location is local, so fsp only points to it for the length of the save call.
        fsp.file = &location;
        return ACAPI_ProjectOperation_Save(&fsp, &pars, nullptr);
    }

    // Binary mode keeps line endings as written; a file that cannot be opened yields an empty
    // string.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    GS::Array<API_IFCTranslatorIdentifier> translators_;
};

TEST_F(IfcSaveTest, TranslatorListHandsOverHandlesTheCallerReleases) {
    ASSERT_EQ(translators_.GetSize(), 2u);
    EXPECT_EQ(translators_[0].name, GS::UniString("Coordination View 2.0"));
    EXPECT_EQ(translators_[1].name, GS::UniString("General Export"));
    // Taken after SetUp, so the fixture's own two handles are already counted.
    const Int64 before = BMGetLiveHandleCount();
    GS::Array<API_IFCTranslatorIdentifier> again;
    ASSERT_EQ(ACAPI_IFC_GetIFCExportTranslatorsList(again), NoError);
    // One new handle for each of the two translators.
    EXPECT_EQ(BMGetLiveHandleCount(), before + 2);
    // Released before the failure check so the count can fall back to before.
    for (API_IFCTranslatorIdentifier& t : again) BMKillHandle(&t.innerReference);

    vhost::InjectFailure("ACAPI_IFC_GetIFCExportTranslatorsList", APIERR_GENERAL);
    EXPECT_EQ(ACAPI_IFC_GetIFCExportTranslatorsList(again), APIERR_GENERAL);
    // A failed list call leaves no new handle behind.
    EXPECT_EQ(BMGetLiveHandleCount(), before);
}

TEST_F(IfcSaveTest, WritesAStepFileNamingTheViewAndTranslator) {
    vhost::Model& model = TheHost().GetModel();
    vhost::ElementSpec spec;
    spec.type = API_WallID;
    // This element has no explicit IFC GlobalId, so the file uses the one IfcGlobalIdOf derives
    // from its guid.
    spec.guid = GS::Guid("11111111-2222-3333-4444-555555555555");
    model.AddElement(spec);
    spec.type = API_ObjectID;
    spec.guid = GS::Guid();
    // An explicit GlobalId is written as given, as the check on instance #3 shows.
    spec.ifcGlobalId = "2VkYs$Bqr5$Qjbw7Rxq_0b";
    model.AddElement(spec);
    // Single quotes in the name exercise quote doubling inside the header's description string.
    const GS::Guid view = model.AddNavigatorItem(API_PublicViewMap, GS::Guid(),
                                                 API_PerspectiveNavItem, "North 'view'", "A-01");
    const std::string viewText = view.ToUniString().ToUtf8();
    // The GOVW request takes the view's guid as text; the header then names this view as "A-01
    // North 'view'".
    ASSERT_EQ(ACAPI_AutomationRequest("GOVW", viewText.c_str(), nullptr), NoError);

    API_SavePars_Ifc pars;
    const GSHandle translator = Translator("General Export").innerReference;
    // Copies the translator handle so the save owns its own copy and the fixture's handle is
    // untouched; the copy is killed right after the save.
    BMPtrToHandle(*translator, &pars.translatorIdentifier.innerReference,
                  BMGetHandleSize(translator));
    pars.translatorIdentifier.name = "General Export";
    pars.elementsSet = 1;
    const std::filesystem::path path = Root() / "export.ifc";
    ASSERT_EQ(Save(path, pars), NoError);
    BMKillHandle(&pars.translatorIdentifier.innerReference);

    const std::string text = Read(path);
    // rfind with position 0 matches only at the start, so this is a starts-with check.
    EXPECT_EQ(text.rfind("ISO-10303-21;\nHEADER;\n", 0), 0u);
    // The description joins translator, view id and name with quotes doubled, and element set,
    // followed by implementation level '2;1'.
    EXPECT_NE(
        text.find(
            "FILE_DESCRIPTION(('ViewDefinition [General Export]','View [A-01 North ''view'']',"
            "'ElementSet [1]'),'2;1');"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("FILE_NAME('export.ifc','"), std::string::npos);
    EXPECT_NE(text.find("FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCPROJECT('"),
              std::string::npos);
    // The wall gets instance #2 as a building element proxy, with its derived GlobalId and its
    // guid text as the eighth attribute.
    EXPECT_NE(
        text.find(
            "#2=IFCBUILDINGELEMENTPROXY('" +
            vhost::Model::IfcGlobalIdOf(GS::Guid("11111111-2222-3333-4444-555555555555")).ToUtf8() +
            "',$,'Element type 1',$,$,$,$,'11111111-2222-3333-4444-555555555555',$);"),
        std::string::npos);
    EXPECT_NE(text.find("#3=IFCBUILDINGELEMENTPROXY('2VkYs$Bqr5$Qjbw7Rxq_0b'"), std::string::npos);
    EXPECT_TRUE(text.ends_with("ENDSEC;\nEND-ISO-10303-21;\n"));
    // Every data line is one entity instance.
    std::istringstream lines(text.substr(text.find("DATA;\n") + 6));
    std::string line;
    // One whole line must be a single entity instance: #number=IFCNAME(...);.
    const std::regex instance(R"(#\d+=IFC[A-Z]+\(.*\);)");
    int instances = 0;
    while (std::getline(lines, line) && line != "ENDSEC;") {
        EXPECT_TRUE(std::regex_match(line, instance)) << line;
        ++instances;
    }
    // The project plus the two elements.
    EXPECT_EQ(instances, 3);
    // The save channel records one line: file kind, path, view text and translator name.
    EXPECT_EQ(
        vhost::Recorded(vhost::channel::Save),
        std::vector<std::string>{"ifc " + path.string() +
                                 " view \"A-01 North 'view'\" translator \"General Export\""});
}

TEST_F(IfcSaveTest, RefusedSaves) {
    API_SavePars_Ifc good;
    // Shares the fixture's handle without copying, so this test must not kill it.
    good.translatorIdentifier.innerReference = Translator("General Export").innerReference;
    good.elementsSet = 2;
    API_SavePars_Ifc noTranslator;
    // Copies good, handle pointer included; only the sub-type 2 is refused.
    API_SavePars_Ifc zip = good;
    zip.subType = 2;
    Int32 unknownId = 999;
    GSHandle unknownHandle = nullptr;
    // A handle whose content matches no listed translator, which the save refuses as bad
    // parameters.
    BMPtrToHandle(&unknownId, &unknownHandle, sizeof unknownId);
    API_SavePars_Ifc unknown;
    unknown.translatorIdentifier.innerReference = unknownHandle;

    const std::filesystem::path file = Root() / "a.ifc";
    const struct {
        const char* what;
        std::filesystem::path path;
        const API_SavePars_Ifc* pars;
        API_FTypeID type;
        GSErrCode expected;
    } cases[] = {
        {"no translator", file, &noTranslator, APIFType_IfcFile, APIERR_BADPARS},
        {"unknown translator", file, &unknown, APIFType_IfcFile, APIERR_BADPARS},
        {"sub-type", file, &zip, APIFType_IfcFile, APIERR_NOTSUPPORTED},
        {"file type", file, &good, 12345, APIERR_NOTSUPPORTED},
        {"no folder", Root() / "missing" / "a.ifc", &good, APIFType_IfcFile, IO::LocationNotFound},
    };
    // Each case is refused with its own code; a missing parent folder yields IO::LocationNotFound.
    for (const auto& c : cases) {
        IO::Location location(c.path);
        API_FileSavePars fsp{};
        fsp.fileTypeID = c.type;
        fsp.file = &location;
        EXPECT_EQ(ACAPI_ProjectOperation_Save(&fsp, c.pars, nullptr), c.expected) << c.what;
    }
    // No refused save created the file, though four of them named this same path.
    EXPECT_FALSE(std::filesystem::exists(file));
    // The injected failure refuses only the next save; the following one succeeds and writes the
    // file.
    vhost::InjectFailure("ACAPI_ProjectOperation_Save", APIERR_GENERAL);
    EXPECT_EQ(Save(file, good), APIERR_GENERAL);
    EXPECT_EQ(Save(file, good), NoError);
    EXPECT_TRUE(std::filesystem::exists(file));
    // This handle was made by the test, so the test releases it.
    BMKillHandle(&unknownHandle);
}

}  // namespace
