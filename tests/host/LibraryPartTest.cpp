// Library parts and the embedded library, materials, the built-in library identifiers and point
// input, through the C API.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Attribute.hpp"
#include "ACAPI/LibraryPart.hpp"
#include "ACAPI/Undo.hpp"
#include "ACAPI/UserInput.hpp"
#include "BuiltInLibrary/BuiltInLibraryMainGuidContainer.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "InputOutput/FileSystem.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using Entries = std::vector<std::string>;

// Packs four characters big-endian into a section type, so "TXTC" gives 0x54<<24 | 0x58<<16 |
// 0x54<<8 | 0x43 = 0x54585443; the array of five counts the terminator, so only four-character
// literals fit.
constexpr API_LibPartSectionType FourCC(const char (&code)[5]) {
    return static_cast<API_LibPartSectionType>(code[0]) << 24 |
           static_cast<API_LibPartSectionType>(code[1]) << 16 |
           static_cast<API_LibPartSectionType>(code[2]) << 8 |
           static_cast<API_LibPartSectionType>(code[3]);
}

// Reads every byte unchanged; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class LibraryPartTest : public vhost::testing::HostTest {
protected:
    vhost::Model& Project() { return TheHost().GetModel(); }

    // Builds a placeable object record with every other field zero; the name is converted to
    // UTF-16 within 256 units, and the fixed parent id is what a parent-checking search compares
    // against.
    static API_LibPart Record(const char* name, IO::Location* location = nullptr) {
        API_LibPart record{};
        record.typeID = APILib_ObjectID;
        APIUniStringToUTF16(name, record.docu_UName, 256);
        std::strcpy(record.parentUnID, "{PARENT}-{REV}");
        record.isPlaceable = true;
        record.location = location;
        return record;
    }

    // Creates the part with one text section and saves it, inside one command.
    GSErrCode Make(API_LibPart* record, const std::string& text) {
        // Returns Create's error at once; the section calls' results are ignored, and Save's
        // result becomes the command's result.
        return ACAPI_CallUndoableCommand("make", [&] {
            if (GSErrCode err = ACAPI_LibraryPart_Create(record)) return err;
            API_LibPartSection section{};
            section.sectType = FourCC("TXTC");
            ACAPI_LibraryPart_NewSection(&section);
            ACAPI_LibraryPart_WriteSection(static_cast<Int32>(text.size()), text.data());
            ACAPI_LibraryPart_EndSection();
            return ACAPI_LibraryPart_Save(record);
        });
    }
};

TEST_F(LibraryPartTest, AFolderInTheEmbeddedLibraryTakesASavedPartThatSearchFinds) {
    GS::Array<API_LibraryInfo> libraries;
    // Starts at -2 so the check proves the call wrote the embedded library's index.
    Int32 embedded = -2;
    ASSERT_EQ(ACAPI_LibraryManagement_GetLibraries(&libraries, &embedded), NoError);
    ASSERT_EQ(embedded, 0);
    ASSERT_EQ(libraries.GetSize(), 1u);
    EXPECT_EQ(libraries[0].libraryType, API_EmbeddedLibrary);
    IO::Location folder = libraries[0].location;
    EXPECT_TRUE(std::filesystem::is_directory(folder.ToStdPath()));

    // The add-on's folder: made once, then reported as existing.
    ASSERT_EQ(folder.AppendToLocal(IO::Name("Pellaro")), NoError);
    // The first call creates the folder; the second reports it already exists.
    EXPECT_EQ(IO::FileSystem::CreateFolder(folder, IO::AccessDeniedIsError), NoError);
    EXPECT_EQ(IO::FileSystem::CreateFolder(folder, IO::AccessDeniedIsError), IO::TargetExists);
    // Pins the numeric codes of these two errors.
    EXPECT_EQ(static_cast<UInt32>(IO::TargetExists), 0x81010304u);
    EXPECT_EQ(static_cast<UInt32>(APIERR_MEMFULL), 0x81060002u);

    API_LibPart record = Record("ClashPinpointSphere", &folder);
    // Covers an empty section, GS::EOL line ends and CRLF in the text.
    const std::string sections[][2] = {{"TXTC", "Pellaro Sphere"},
                                       {"CSD1", ""},
                                       {"CSD3", std::string("SPHERE A ") + GS::EOL + GS::EOL},
                                       {"CSLV", "VALUES \"zzyzx\" RANGE [6,]\r\n"}};
    ASSERT_EQ(
        ACAPI_CallUndoableCommand(
            "creating",
            [&] {
                // Overwrite mode is switched on only around Create and restored before the early
                // return, so a failed Create does not leave it on.
                ACAPI_LibraryManagement_OverwriteLibPart(1);
                const GSErrCode created = ACAPI_LibraryPart_Create(&record);
                ACAPI_LibraryManagement_OverwriteLibPart(0);
                if (created != NoError) return created;
                for (const auto& [type, text] : sections) {
                    API_LibPartSection section{};
                    // Builds a five-character array with a terminating zero from the runtime type
                    // text so it fits FourCC.
                    section.sectType = FourCC({type[0], type[1], type[2], type[3], 0});
                    EXPECT_EQ(ACAPI_LibraryPart_NewSection(&section), NoError);
                    EXPECT_EQ(ACAPI_LibraryPart_WriteSection(static_cast<Int32>(text.size()),
                                                             text.data()),
                              NoError);
                    EXPECT_EQ(ACAPI_LibraryPart_EndSection(), NoError);
                }
                GSHandle params = nullptr;
                // Builds a parameter section with defaults a = b = 1.0, which GetParams reports
                // later.
                EXPECT_EQ(ACAPI_LibraryPart_BuildParamSection(&record, nullptr, 1.0, 1.0, &params),
                          NoError);
                const API_LibPartDetails details{};
                EXPECT_EQ(ACAPI_LibraryPart_SetParamDetails(&record, params, &details), NoError);
                API_LibPartSection drap{};
                drap.sectType = FourCC("DRAP");
                // Adds the parameter section as a fifth section, after the four text sections.
                EXPECT_EQ(ACAPI_LibraryPart_AddSection(&drap, params, nullptr), NoError);
                // The test owns the parameter handle and kills it once it has been added; the
                // closing live handle count of 0 confirms nothing leaked.
                BMKillHandle(&params);
                return ACAPI_LibraryPart_Save(&record);
            }),
        NoError);
    // The first saved part gets index 1.
    EXPECT_EQ(record.index, 1);
    EXPECT_EQ(std::strlen(record.ownUnID), 1u + 36 + 3 + 36 + 1);  // "{main}-{revision}"

    // The sections as written, byte for byte, and in the file "<name>.gsm" of the folder.
    const vhost::LibraryPartRecord* part = Project().Library().Find(record.index);
    ASSERT_NE(part, nullptr);
    // The four text sections plus the parameter section.
    ASSERT_EQ(part->sections.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(part->sections[i].bytes, sections[i][1]);
    EXPECT_EQ(part->sections[2].bytes, "SPHERE A \r\n\r\n");
    const std::string file = ReadFile(folder.ToStdPath() / "ClashPinpointSphere.gsm");
    // Each section is written as "[TYPE 0 size]\n", its bytes, then a newline; here size 13 is the
    // nine bytes of "SPHERE A " plus the four of two CRLFs.
    EXPECT_NE(file.find("[CSD3 0 13]\nSPHERE A \r\n\r\n\n"), std::string::npos) << file;
    // An empty section still writes its header, with size 0, and the closing newline.
    EXPECT_NE(file.find("[CSD1 0 0]\n\n"), std::string::npos) << file;

    // Found by type and name (exactly, or ignoring case when asked), with its folder.
    API_LibPart search = Record("ClashPinpointSphere");
    // With both flags false the search matches the exact name and ignores the parent id.
    ASSERT_EQ(ACAPI_LibraryPart_Search(&search, false, false), NoError);
    EXPECT_EQ(search.index, 1);
    EXPECT_STREQ(search.ownUnID, record.ownUnID);
    // A successful search hands the caller a new location, which the test deletes.
    ASSERT_NE(search.location, nullptr);
    EXPECT_EQ(*search.location, folder);
    delete search.location;
    API_LibPart otherCase = Record("clashpinpointsphere");
    // A name differing only in case is not found unless the first flag is set.
    EXPECT_EQ(ACAPI_LibraryPart_Search(&otherCase, false, false), APIERR_BADNAME);
    ASSERT_EQ(ACAPI_LibraryPart_Search(&otherCase, true, false), NoError);
    delete otherCase.location;
    API_LibPart otherParent = Record("ClashPinpointSphere");
    std::strcpy(otherParent.parentUnID, "{OTHER}-{}");
    // The second flag makes the parent id count, so a different parent fails the search.
    EXPECT_EQ(ACAPI_LibraryPart_Search(&otherParent, false, true), APIERR_BADNAME);

    // The defaults the parameter section gives.
    double a = 0;
    double b = 0;
    Int32 more = -1;
    API_AddParType** addPars = nullptr;
    // more reports zero extra parameters; the extra parameter handle is disposed of at once.
    ASSERT_EQ(ACAPI_LibraryPart_GetParams(record.index, &a, &b, &more, &addPars), NoError);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 1.0);
    EXPECT_EQ(more, 0);
    ACAPI_DisposeAddParHdl(&addPars);
    // An index that names no part is refused.
    EXPECT_EQ(ACAPI_LibraryPart_GetParams(42, &a, &b, &more, &addPars), APIERR_BADINDEX);
    EXPECT_EQ(BMGetLiveHandleCount(), 0);
}

// The add-on hands out a new location for the library folder; a test can make that allocation
// fail to reach the out-of-memory answer.
TEST_F(LibraryPartTest, ALocationAllocationCanBeMadeToFail) {
    const IO::Location folder = Project().Library().EmbeddedLibraryFolder();
    // The count of 2 makes the next two allocations fail; the third succeeds.
    vhost::InjectFailure("IO::Location::new", APIERR_MEMFULL, 2);
    // The nothrow form answers the failure with null.
    EXPECT_EQ(new (std::nothrow) IO::Location(folder), nullptr);
    // The plain form throws, so delete never runs.
    EXPECT_THROW(delete new IO::Location(folder), std::bad_alloc);
    IO::Location* made = new (std::nothrow) IO::Location(folder);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, folder);
    delete made;
}

TEST_F(LibraryPartTest, OverwriteModeDecidesWhetherASameNamedPartIsReplaced) {
    IO::Location folder = Project().Library().EmbeddedLibraryFolder();
    API_LibPart first = Record("Marker", &folder);
    ASSERT_EQ(Make(&first, "one"), NoError);
    API_LibPart second = Record("Marker", &folder);
    // The same name in the same folder is refused while overwrite mode is off, and nothing is
    // added.
    EXPECT_EQ(Make(&second, "two"), APIERR_LIBPARTEXISTS);
    EXPECT_EQ(Project().Library().Parts().size(), 1u);

    ASSERT_EQ(ACAPI_LibraryManagement_OverwriteLibPart(1), NoError);
    // With overwrite mode on, the second part replaces the first and keeps its index.
    ASSERT_EQ(Make(&second, "two"), NoError);
    ASSERT_EQ(ACAPI_LibraryManagement_OverwriteLibPart(0), NoError);
    EXPECT_EQ(second.index, first.index);
    ASSERT_EQ(Project().Library().Parts().size(), 1u);
    EXPECT_EQ(Project().Library().Parts()[0].sections[0].bytes, "two");
    // The file is rewritten with the new three-byte section.
    EXPECT_EQ(ReadFile(folder.ToStdPath() / "Marker.gsm"), "[TXTC 0 3]\ntwo\n");

    // The same name elsewhere is another part.
    API_LibPart elsewhere = Record("Marker");
    // Without a location the same name makes a separate part with the next index, 2.
    ASSERT_EQ(Make(&elsewhere, "three"), NoError);
    EXPECT_EQ(elsewhere.index, 2);
    // Only 0 and 1 are shown as accepted modes; 2 is refused.
    EXPECT_EQ(ACAPI_LibraryManagement_OverwriteLibPart(2), APIERR_BADPARS);
}

TEST_F(LibraryPartTest, WithoutAnEmbeddedLibraryAPartHasNoFolderAndNoFile) {
    // Without an embedded library the list is empty and the embedded index is -1.
    Project().Library().SetHasEmbeddedLibrary(false);
    GS::Array<API_LibraryInfo> libraries;
    Int32 embedded = 0;
    ASSERT_EQ(ACAPI_LibraryManagement_GetLibraries(&libraries, &embedded), NoError);
    EXPECT_EQ(embedded, -1);
    EXPECT_TRUE(libraries.IsEmpty());

    API_LibPart record = Record("Loose");
    // A part can still be created; it simply has no location and no file.
    ASSERT_EQ(Make(&record, "text"), NoError);
    API_LibPart search = Record("Loose");
    ASSERT_EQ(ACAPI_LibraryPart_Search(&search, false, false), NoError);
    EXPECT_EQ(search.location, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Project().Library().EmbeddedLibraryFolder().ToStdPath() /
                                         "Loose.gsm"));
}

TEST_F(LibraryPartTest, RefusedWritesAndOutOfOrderSections) {
    API_LibPartSection section{};
    section.sectType = FourCC("TXTC");
    // Nothing open.
    EXPECT_EQ(ACAPI_LibraryPart_NewSection(&section), APIERR_GENERAL);
    EXPECT_EQ(ACAPI_LibraryPart_WriteSection(1, "x"), APIERR_GENERAL);
    EXPECT_EQ(ACAPI_LibraryPart_EndSection(), APIERR_GENERAL);
    // An empty name and a missing type are bad parameters; a name that climbs out of the folder is
    // a bad name.
    API_LibPart noName = Record("");
    API_LibPart climbing = Record("../escape");
    API_LibPart noType = Record("Typeless");
    noType.typeID = 0;
    API_LibPart open = Record("Open");
    API_LibPart another = Record("Another");
    EXPECT_EQ(ACAPI_CallUndoableCommand(
                  "refused",
                  [&] {
                      EXPECT_EQ(ACAPI_LibraryPart_Create(&noName), APIERR_BADPARS);
                      EXPECT_EQ(ACAPI_LibraryPart_Create(&climbing), APIERR_BADNAME);
                      EXPECT_EQ(ACAPI_LibraryPart_Create(&noType), APIERR_BADPARS);
                      // Only this part is created, so the library holds one part afterwards.
                      EXPECT_EQ(ACAPI_LibraryPart_Create(&open), NoError);
                      // One part and one section at a time.
                      EXPECT_EQ(ACAPI_LibraryPart_Create(&another), APIERR_GENERAL);
                      EXPECT_EQ(ACAPI_LibraryPart_NewSection(&section), NoError);
                      EXPECT_EQ(ACAPI_LibraryPart_NewSection(&section), APIERR_GENERAL);
                      // Saving with a section still open is refused.
                      EXPECT_EQ(ACAPI_LibraryPart_Save(&open), APIERR_GENERAL);
                      EXPECT_EQ(ACAPI_LibraryPart_EndSection(), NoError);
                      return ACAPI_LibraryPart_Save(&open);
                  }),
              NoError);
    EXPECT_EQ(Project().Library().Parts().size(), 1u);
    double a = 0;
    double b = 0;
    Int32 more = 0;
    API_AddParType** addPars = nullptr;
    // No parameter section.
    EXPECT_EQ(ACAPI_LibraryPart_GetParams(open.index, &a, &b, &more, &addPars), APIERR_GENERAL);
    // No memory for the parameter section.
    GSHandle params = nullptr;
    // The count of 1 makes only the next handle allocation fail; params stays null.
    vhost::InjectFailure("BMAllocateHandle", APIERR_MEMFULL, 1);
    EXPECT_EQ(ACAPI_LibraryPart_BuildParamSection(&open, nullptr, 1, 1, &params), APIERR_MEMFULL);
    EXPECT_EQ(params, nullptr);
}

TEST_F(LibraryPartTest, BuiltInLibraryIdentifiersAreFixed) {
    const auto& container = BL::BuiltInLibraryMainGuidContainer::GetInstance();
    // The main guid is fixed and set, while the revision guid of this form is null.
    const GS::UnID unID =
        container.GetUnIDWithNullRevGuid(BL::BuiltInLibPartID::GeneralObjectLibPartID);
    EXPECT_FALSE(unID.mainGuid.IsNull());
    EXPECT_TRUE(unID.revGuid.IsNull());
    // Pins the enum value and the main guid text of the general object.
    EXPECT_EQ(static_cast<Int32>(BL::BuiltInLibPartID::GeneralObjectLibPartID), 120);
    EXPECT_EQ(unID.mainGuid.ToUniString().ToUtf8(), "6E1E2C5A-2F0B-4D61-9C55-1B7A3C0E4F20");
    EXPECT_EQ(container.GetMainGuid(BL::BuiltInLibPartID::GeneralObjectLibPartID), unID.mainGuid);
}

TEST_F(LibraryPartTest, MaterialsCountReadAndCreate) {
    UInt32 count = 0;
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_MaterialID, &count), NoError);
    ASSERT_EQ(count, 2u);
    std::vector<std::string> names;
    // Materials are read by zero-based index; the two defaults are Generic and Glass.
    for (API_AttributeIndex i = 0; i < static_cast<API_AttributeIndex>(count); ++i) {
        API_Attribute attribute{};
        attribute.header.typeID = API_MaterialID;
        attribute.header.index = i;
        ASSERT_EQ(ACAPI_Attribute_Get(&attribute), NoError);
        EXPECT_EQ(attribute.header.index, i);
        names.emplace_back(attribute.header.name);
    }
    EXPECT_EQ(names, (Entries{"Generic", "Glass"}));
    API_Attribute beyond{};
    beyond.header.typeID = API_MaterialID;
    beyond.header.index = 2;
    EXPECT_EQ(ACAPI_Attribute_Get(&beyond), APIERR_BADINDEX);
    // An attribute type of 1 is refused when counting.
    EXPECT_EQ(ACAPI_Attribute_GetNum(1, &count), APIERR_BADPARS);

    API_Attribute red{};
    red.header.typeID = API_MaterialID;
    std::strcpy(red.header.name, "PellaroSphereColor");
    red.material.ambientPc = 80;
    red.material.diffusePc = 20;
    red.material.specularPc = 100;
    red.material.transpPc = 50;
    red.material.shine = 40;
    red.material.transpAtt = 25;
    red.material.surfaceRGB = {1.0, 0.0, 0.0};
    red.material.specularRGB = {1.0, 1.0, 1.0};
    ASSERT_EQ(ACAPI_CallUndoableCommand("material", [&] { return ACAPI_Attribute_Create(&red); }),
              NoError);
    // The new material takes the next index, equal to the old count of 2.
    EXPECT_EQ(red.header.index, 2);
    API_Attribute read{};
    read.header.typeID = API_MaterialID;
    read.header.index = 2;
    ASSERT_EQ(ACAPI_Attribute_Get(&read), NoError);
    EXPECT_STREQ(read.header.name, "PellaroSphereColor");
    EXPECT_EQ(read.material.transpPc, 50);
    EXPECT_EQ(read.material.surfaceRGB.f_red, 1.0);
    EXPECT_EQ(read.material.specularRGB.f_blue, 1.0);

    API_Attribute again = red;
    // Differs from the created name only in case, and is refused as existing, so material names
    // compare without case.
    std::strcpy(again.header.name, "pellarospherecolor");
    API_Attribute unnamed = red;
    unnamed.header.name[0] = '\0';
    API_Attribute tooBright = red;
    std::strcpy(tooBright.header.name, "Bright");
    // A colour component of 1.5 is refused.
    tooBright.material.surfaceRGB.f_green = 1.5;
    ASSERT_EQ(
        ACAPI_CallUndoableCommand("refused",
                                  [&] {
                                      EXPECT_EQ(ACAPI_Attribute_Create(&again), APIERR_ATTREXIST);
                                      EXPECT_EQ(ACAPI_Attribute_Create(&unnamed), APIERR_BADNAME);
                                      EXPECT_EQ(ACAPI_Attribute_Create(&tooBright), APIERR_BADPARS);
                                      // The command succeeds even though every create inside it
                                      // was refused, so the count only rises by the one earlier
                                      // material.
                                      return NoError;
                                  }),
        NoError);
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_MaterialID, &count), NoError);
    EXPECT_EQ(count, 3u);
}

TEST_F(LibraryPartTest, PointInputTakesQueuedPointsAndAnEmptyQueueCancels) {
    // Each GetPoint call takes the next queued point in order.
    Project().GetPointInput().Queue({1, 2, 3});
    Project().GetPointInput().Queue({-4, 5.5, 0});
    // Clears earlier input records so the log holds only this test's picks.
    vhost::ClearRecorded("input");
    std::vector<API_Coord3D> picked;
    for (int i = 0; i < 2; ++i) {
        API_GetPointType input{};
        std::strcpy(input.prompt, "Click on a point to localize issue.");
        input.changeFilter = true;
        // Every cursor form is set to the point cursor.
        for (API_CursorFormID& form : input.cursorSet) form = APICursor_Point;
        ASSERT_EQ(ACAPI_UserInput_GetPoint(&input), NoError);
        picked.push_back(input.pos);
    }
    EXPECT_EQ(picked[0].x, 1.0);
    EXPECT_EQ(picked[0].z, 3.0);
    EXPECT_EQ(picked[1].y, 5.5);
    API_GetPointType cancelled{};
    std::strcpy(cancelled.prompt, "again");
    // With the queue empty the pick is cancelled and recorded as "pick cancelled".
    EXPECT_EQ(ACAPI_UserInput_GetPoint(&cancelled), APIERR_CANCEL);
    EXPECT_EQ(vhost::Recorded("input"), (Entries{"pick: Click on a point to localize issue.",
                                                 "pick: Click on a point to localize issue.",
                                                 "pick: again", "pick cancelled"}));
    // A null request is refused as bad parameters.
    EXPECT_EQ(ACAPI_UserInput_GetPoint(nullptr), APIERR_BADPARS);
}

}  // namespace
