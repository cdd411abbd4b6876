// The marker sphere library part, its material, the point pick and the creation of one sphere,
// against the stand-in host's library, attributes, elements and undoable commands.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/AddOn.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "BuiltInLibrary/BuiltInLibraryMainGuidContainer.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "InputOutput/FileSystem.hpp"
#include "SphereTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using mirlec::services::LibPartUnIdToString;
using mirlec::services::SphereLib;

// Fixture with shortcuts to the library service, to the marker part looked up by name in the host
// library, to sphere creation and to the raw bytes of one section of a part.
class SphereLibTest : public SphereHostTest {
protected:
    // The shared service instance; SphereHostTest resets it before and after each test, so every
    // test starts with a new one.
    std::shared_ptr<SphereLib> Library() { return SphereLib::GetInstance(); }

    // Null until some call has written the part; tests rely on this to check when the part gets
    // written.
    const vhost::LibraryPartRecord* MarkerPart() {
        return Project().Library().FindByName("ClashPinpointSphere");
    }

    API_Guid Create(const API_Coord3D& point) { return Library()->CreateSphere(point); }

    static std::string Section(const vhost::LibraryPartRecord& part, const char (&type)[5]) {
        const vhost::LibPartSectionData* section = part.FindSection(FourCharCode(type));
        return section != nullptr ? section->bytes : std::string("<none>");
    }
};

// The text form is the main GUID and the revision GUID, each in braces and joined by a hyphen; a
// null revision GUID still appears in its own text form.
TEST_F(SphereLibTest, UnIdTextIsBothGuidsInBraces) {
    const GS::UnID unId{GS::Guid("6F9619FF-8B86-D011-B42D-00C04FC964FF"), GS::Guid()};
    EXPECT_EQ(LibPartUnIdToString(unId).ToUtf8(), "{" + unId.mainGuid.ToUniString().ToUtf8() +
                                                      "}-{" + GS::Guid().ToUniString().ToUtf8() +
                                                      "}");
}

// The first CreateSphere writes the marker part into a subfolder of the embedded library, with
// these flags, the general object as parent and its sections in a fixed order; the second sphere
// finds the part instead of writing another.
TEST_F(SphereLibTest, TheFirstSphereWritesThePartIntoThePellaroFolderWithItsExactSections) {
    const API_Guid sphere = Create({1, 2, 3});
    ASSERT_FALSE(IsNullAPIGuid(sphere));
    const vhost::LibraryPartRecord* part = MarkerPart();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->type, 4);
    EXPECT_FALSE(part->isTemplate);
    EXPECT_TRUE(part->isPlaceable);
    EXPECT_TRUE(part->saved);
    // The parent is stored as the text form of the general object's UnID with a null revision
    // GUID.
    const GS::UnID general =
        BL::BuiltInLibraryMainGuidContainer::GetInstance().GetUnIDWithNullRevGuid(
            BL::BuiltInLibPartID::GeneralObjectLibPartID);
    EXPECT_EQ(part->parentUnID, LibPartUnIdToString(general).ToUtf8());

    // The expected folder is built the same way: the embedded library folder plus one subfolder.
    IO::Location folder = Project().Library().EmbeddedLibraryFolder();
    folder.AppendToLocal(IO::Name("Pellaro"));
    ASSERT_TRUE(part->folder.has_value());
    EXPECT_EQ(*part->folder, folder);
    // The part is saved to disk as a .gsm file in that folder, not only registered with the host.
    EXPECT_TRUE(std::filesystem::exists(folder.ToStdPath() / "ClashPinpointSphere.gsm"));

    // The text sections, byte for byte, in the order written, then the parameters.
    const struct {
        char type[5];
        std::string bytes;
    } texts[] = {
        {"TXTC", "Pellaro Sphere"},
        {"DRWK", "Pellaro Sphere"},
        {"RYPC", "Pellaro"},
        {"CSD1", ""},
        {"CSD3", "SPHERE A \r\n\r\n"},
        {"CSD2", "Circle2 0, 0, A\r\n"},
        {"CSLV", "VALUES \"zzyzx\" RANGE [6,]\r\n"},
    };
    // Seven text sections followed by exactly one more, the parameter section, which is checked by
    // type only, eight in all.
    ASSERT_EQ(part->sections.size(), std::size(texts) + 1);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(texts[i].type);
        // Order matters: section i must be the i-th written, so CSD3 has to come before CSD2.
        EXPECT_EQ(part->sections[i].type, FourCharCode(texts[i].type));
        EXPECT_EQ(part->sections[i].bytes, texts[i].bytes);
    }
    EXPECT_EQ(part->sections.back().type, FourCharCode("DRAP"));

    // Its defaults: A = B = 1, nothing further.
    const vhost::Element* element = Project().FindElement(APIGuid2GSGuid(sphere));
    ASSERT_NE(element, nullptr);
    // The sphere's object refers to the part by its library index.
    EXPECT_EQ(element->object.libInd, part->index);
    EXPECT_EQ(element->object.xRatio, 1.0);
    EXPECT_EQ(element->object.yRatio, 1.0);
    // The element stores no parameter overrides.
    EXPECT_TRUE(element->params.empty());

    // The next sphere finds the part.
    Create({4, 5, 6});
    // One part after two spheres shows that the second creation reused it.
    EXPECT_EQ(Project().Library().Parts().size(), 1u);
}

// An existing subfolder is used as it is, and the part still goes there.
TEST_F(SphereLibTest, AnExistingPellaroFolderTakesThePart) {
    IO::Location folder = Project().Library().EmbeddedLibraryFolder();
    folder.AppendToLocal(IO::Name("Pellaro"));
    std::filesystem::create_directories(folder.ToStdPath());
    Create({0, 0, 0});
    ASSERT_NE(MarkerPart(), nullptr);
    EXPECT_EQ(*MarkerPart()->folder, folder);
}

// When the folder cannot be created, the part falls back to the embedded library folder itself
// instead of the sphere failing.
TEST_F(SphereLibTest, AFolderThatCannotBeMadeLeavesThePartInTheEmbeddedLibrary) {
    vhost::InjectFailure("IO::FileSystem::CreateFolder", APIERR_GENERAL);
    Create({0, 0, 0});
    ASSERT_NE(MarkerPart(), nullptr);
    EXPECT_EQ(*MarkerPart()->folder, Project().Library().EmbeddedLibraryFolder());
}

// Without an embedded library the sphere is still made, and its part has no folder.
TEST_F(SphereLibTest, WithoutAnEmbeddedLibraryThePartHasNoFolder) {
    Project().Library().SetHasEmbeddedLibrary(false);
    EXPECT_FALSE(IsNullAPIGuid(Create({0, 0, 0})));
    ASSERT_NE(MarkerPart(), nullptr);
    EXPECT_FALSE(MarkerPart()->folder.has_value());

    // Starts as a non-null value that is never dereferenced, so the check below proves that
    // GetLibraryFolder writes null when there is no folder rather than leaving the pointer
    // unchanged.
    IO::Location* location = reinterpret_cast<IO::Location*>(1);
    EXPECT_EQ(Library()->GetLibraryFolder(&location), NoError);
    EXPECT_EQ(location, nullptr);
}

// When allocating the Location fails, GetLibraryFolder reports APIERR_MEMFULL and leaves null;
// CreateSphere then writes no part, makes no element and returns the null GUID.
TEST_F(SphereLibTest, NoMemoryForTheFolderLocationWritesNoPart) {
    IO::Location* location = nullptr;
    vhost::InjectFailure("IO::Location::new", APIERR_GENERAL);
    EXPECT_EQ(Library()->GetLibraryFolder(&location), APIERR_MEMFULL);
    EXPECT_EQ(location, nullptr);

    vhost::InjectFailure("IO::Location::new", APIERR_GENERAL);
    EXPECT_TRUE(IsNullAPIGuid(Create({0, 0, 0})));
    EXPECT_EQ(MarkerPart(), nullptr);
    EXPECT_EQ(Project().GetElementCount(), 0u);
}

// The first sphere adds exactly one material with these fixed values and assigns it to the sphere;
// a second sphere adds none.
TEST_F(SphereLibTest, TheMaterialIsCreatedOnceWithItsValuesAndFoundIgnoringCase) {
    const std::size_t before = Project().GetMaterials().All().size();
    const API_Guid sphere = Create({0, 0, 0});
    ASSERT_EQ(Project().GetMaterials().All().size(), before + 1);
    const API_Attribute& created = Project().GetMaterials().All().back();
    EXPECT_STREQ(created.header.name, "PellaroSphereColor");
    const API_MaterialType& m = created.material;
    EXPECT_EQ(m.mtype, 0);
    EXPECT_EQ(m.ambientPc, 80);
    EXPECT_EQ(m.diffusePc, 20);
    EXPECT_EQ(m.specularPc, 100);
    EXPECT_EQ(m.transpPc, 50);
    EXPECT_EQ(m.shine, 40);
    EXPECT_EQ(m.transpAtt, 25);
    EXPECT_EQ(m.emissionAtt, 0);
    // The surface colour is pure red: red channel 1, green and blue 0.
    EXPECT_EQ(m.surfaceRGB.f_red, 1.0);
    EXPECT_EQ(m.surfaceRGB.f_green, 0.0);
    EXPECT_EQ(m.surfaceRGB.f_blue, 0.0);
    EXPECT_EQ(m.specularRGB.f_red + m.specularRGB.f_green + m.specularRGB.f_blue, 3.0);
    EXPECT_EQ(m.emissionRGB.f_red + m.emissionRGB.f_green + m.emissionRGB.f_blue, 0.0);
    EXPECT_EQ(Project().FindElement(APIGuid2GSGuid(sphere))->object.mat, created.header.index);

    // The material is found by name this time, so the count stays one above the start.
    Create({1, 0, 0});
    EXPECT_EQ(Project().GetMaterials().All().size(), before + 1);
}

// A material whose name differs only in letter case counts as the sphere material, so no new one
// is made and its index is used.
TEST_F(SphereLibTest, AMaterialOfTheNameInOtherLetterCaseIsReused) {
    API_Attribute material{};
    material.header.typeID = API_MaterialID;
    std::strcpy(material.header.name, "pellarospherecolor");
    const API_AttributeIndex index = Project().GetMaterials().Add(material);
    const std::size_t before = Project().GetMaterials().All().size();
    const API_Guid sphere = Create({0, 0, 0});
    EXPECT_EQ(Project().GetMaterials().All().size(), before);
    EXPECT_EQ(Project().FindElement(APIGuid2GSGuid(sphere))->object.mat, index);

    API_AttributeIndex found = 0;
    // When the attribute count cannot be read, GetSphereMaterial returns -1 and also writes -1 to
    // its output.
    vhost::InjectFailure("ACAPI_Attribute_GetNum", APIERR_GENERAL);
    EXPECT_EQ(Library()->GetSphereMaterial(&found), -1);
    EXPECT_EQ(found, -1);
}

// With stories at -3.0 and 0.0 and a point at height 3.0, the sphere goes on story -1, the first
// in the list, with level 3.0 - (-3.0) = 6.0 above that story.
TEST_F(SphereLibTest, TheSphereStandsOnTheFirstStoryAtThePointsHeight) {
    ASSERT_TRUE(Project().GetSettings().SetStories({{-1, -3.0, "Basement"}, {0, 0.0, "Ground"}}));
    const API_Guid sphere = Create({7, 8, 3.0});
    const vhost::Element* element = Project().FindElement(APIGuid2GSGuid(sphere));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->type.typeID, API_ObjectID);
    EXPECT_EQ(element->story, -1);
    EXPECT_EQ(element->layer, 1);
    EXPECT_EQ(element->object.pos.x, 7.0);
    EXPECT_EQ(element->object.pos.y, 8.0);
    EXPECT_EQ(element->object.level, 6.0);
}

// CreateSphere runs its work inside one undoable command with this name, which finishes without
// error and records changes; the new element gets an observer with flag value 5.
TEST_F(SphereLibTest, ASphereIsCreatedInsideItsUndoableCommandAndObserved) {
    const API_Guid sphere = Create({0, 0, 0});
    ASSERT_EQ(CommandNames(), std::vector<std::string>{"creating clashpinpoint"});
    const auto& command = Project().Undo().Commands()[0];
    EXPECT_TRUE(command.finished);
    EXPECT_EQ(command.result, NoError);
    EXPECT_FALSE(command.changes.empty());
    EXPECT_TRUE(Project().IsObserved(APIGuid2GSGuid(sphere)));
    EXPECT_EQ(Project().ObserverFlags(APIGuid2GSGuid(sphere)), 5u);
}

// After one good sphere, a failed element creation or a failed parameter read makes CreateSphere
// return the null GUID without adding an element, yet it still tries to attach an observer to that
// null GUID.
TEST_F(SphereLibTest, AFailedCreationGivesTheNullGuidAndStillAttachesItsObserver) {
    const API_Guid sphere = Create({0, 0, 0});
    for (const char* failing : {"ACAPI_Element_Create", "ACAPI_LibraryPart_GetParams"}) {
        SCOPED_TRACE(failing);
        const USize elements = Project().GetElementCount();
        vhost::InjectFailure(failing, APIERR_GENERAL);
        // The host is set to refuse the next attach: the failed creation's, for the null guid.
        vhost::InjectFailure("ACAPI_Element_AttachObserver", APIERR_BADID);
        EXPECT_TRUE(IsNullAPIGuid(Create({0, 0, 0})));
        EXPECT_EQ(Project().GetElementCount(), elements);
        // This attach succeeds, which shows that the injected refusal was used up by the failed
        // creation's own attach.
        EXPECT_EQ(ACAPI_Element_AttachObserver(sphere, 5), NoError) << "no attach was made";
        EXPECT_FALSE(Project().IsObserved(GS::Guid()));
    }
    // Each failed attempt still runs its own command, so one success plus two failures make three
    // commands.
    EXPECT_EQ(CommandNames(), std::vector<std::string>(3, "creating clashpinpoint"));
}

// FindLibPartIndex only looks the part up: before any sphere it returns nothing and the library
// stays empty, and after one sphere it returns the part's index.
TEST_F(SphereLibTest, LookingThePartUpNeverWritesIt) {
    EXPECT_FALSE(Library()->FindLibPartIndex().has_value());
    EXPECT_TRUE(Project().Library().Parts().empty());
    Create({0, 0, 0});
    ASSERT_NE(MarkerPart(), nullptr);
    EXPECT_EQ(Library()->FindLibPartIndex(), MarkerPart()->index);
}

// Called outside a command, GetLibPartIndex leaves no part and the host records a change outside a
// command; EXPECT_NONFATAL_FAILURE expects the check to report it.
TEST_F(SphereLibTest, WritingThePartOutsideACommandFailsTheTest) {
    // Only CreateSphere writes the part, inside its command; outside one the host refuses.
    Library()->GetLibPartIndex();
    EXPECT_EQ(MarkerPart(), nullptr);
    EXPECT_NONFATAL_FAILURE(CheckNoChangeOutsideCommands(),
                            "model change outside an undoable command");
    // Clearing the debug channel keeps TearDown's own check from failing the test on the same
    // entry.
    vhost::ClearRecorded(vhost::channel::Debug);
}

// PickPoint returns the queued point together with the prompt and cursor settings it gave the
// host; with nothing queued the host acts as if the user cancelled, and it returns none.
TEST_F(SphereLibTest, PickPointGivesTheClickedPointOrNoneWhenCancelled) {
    Project().GetPointInput().Queue({1.5, -2.5, 3.25});
    const auto picked = Library()->PickPoint();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->pos.x, 1.5);
    EXPECT_EQ(picked->pos.y, -2.5);
    EXPECT_EQ(picked->pos.z, 3.25);
    EXPECT_STREQ(picked->prompt, "Click on a point to localize issue.");
    EXPECT_TRUE(picked->changeFilter);
    for (const API_CursorFormID cursor : picked->cursorSet) EXPECT_EQ(cursor, 12);

    EXPECT_FALSE(Library()->PickPoint().has_value());  // nothing queued: the user cancelled
}

}  // namespace
}  // namespace vessik::viewpointstest
