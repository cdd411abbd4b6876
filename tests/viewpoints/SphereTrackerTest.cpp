// The marker sphere tracker against the stand-in host: spheres created inside their undoable
// command, tagged with exact bytes, tracked, removed, deleted, and found again from the model.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "Json/Serialization.hpp"
#include "SphereTestSupport.hpp"

namespace vessik::viewpointstest {
namespace {

using mirlec::services::SphereLib;
using mirlec::services::SphereTracker;
using mirlec::services::SphereTracking::TagText;
using mirlec::services::SphereTracking::ViewpointTag;
using pellaro::models::Issue;

// One viewpoint of a test issue: its id and, optionally, the position of its pinpoint.
struct PinpointSpec {
    Int32 viewpointId;
    std::optional<Vector3> position;  // none: a viewpoint without a pinpoint
};

// Builds an issue with the given id and one viewpoint per spec, in order, setting a pinpoint only
// where a position is given, so tests can mix viewpoints that get spheres with ones that do not.
Issue MakeIssue(Int32 id, const std::vector<PinpointSpec>& viewpoints) {
    Issue issue;
    issue.Id.Set(id);
    for (const PinpointSpec& spec : viewpoints) {
        pellaro::models::Viewpoint viewpoint;
        viewpoint.Id.Set(spec.viewpointId);
        if (spec.position) {
            pellaro::models::PinPoint pinpoint;
            pinpoint.Position.Set(pellaro::models::Xyz(*spec.position));
            viewpoint.Pinpoint.Set(pinpoint);
        }
        issue.Viewpoints.Push(viewpoint);
    }
    return issue;
}

// Fixture for the tracker tests, with helpers to read the tracker's viewpoint-to-sphere map, build
// exact tag bytes, place tagged objects, reopen the project and list object elements.
class SphereTrackerTest : public SphereHostTest {
protected:
    // The shared tracker instance; SphereHostTest resets it before and after each test.
    std::shared_ptr<SphereTracker> Tracker() { return SphereTracker::GetInstance(); }

    // Gives the null GUID when the viewpoint has no entry in the map, so tests can check for
    // absence with IsNull.
    GS::Guid SphereOf(Int32 viewpointId) {
        API_Guid sphere{};
        if (!Tracker()->viewpointSpheres.Get(viewpointId, &sphere)) return GS::Guid();
        return APIGuid2GSGuid(sphere);
    }

    // The tag text TagSphere writes for these values.
    static std::string TagBytes(Int32 issue, Int32 viewpoint, const GS::Guid& sphere) {
        ViewpointTag tag;
        tag.issue.Set(issue);
        tag.viewpoint.Set(viewpoint);
        tag.sphere.Set(sphere);
        // The UTF-8 of TagText over the three set fields is exactly what a sphere's user data must
        // hold.
        return TagText(tag).ToUtf8();
    }

    // An object with the given user data, placed from the marker part (made first by a sphere).
    GS::Guid AddTagged(const std::string& bytes, UInt16 version = 10, UInt16 platform = 1,
                       Int32 layer = 1) {
        vhost::ElementSpec spec;
        spec.type = API_ObjectID;
        spec.layer = layer;
        spec.userData = bytes;
        // Version 10 and platform 1 are the defaults because ReadSphereTag accepts only that pair;
        // tests pass other values to check that they are rejected.
        spec.userDataVersion = version;
        spec.userDataPlatform = platform;
        // value_or(0) gives index 0 while no sphere has written the part yet; FindLibPartIndex
        // only looks the part up, so this never writes it.
        spec.object.libInd = SphereLib::GetInstance()->FindLibPartIndex().value_or(0);
        return Project().AddElement(spec);
    }

    // Closes the project and opens it again in a new host session: the model comes back as its
    // file keeps it (elements with their placement and user data, the library's parts); the
    // host's observers do not. The add-on, and so its tracker, stays loaded.
    void ReopenProject() {
        // Copies each element's kept state, placement and user data included, before the host
        // session is torn down.
        std::vector<vhost::ElementSpec> elements;
        for (const auto& [guid, element] : Project().Elements()) {
            vhost::ElementSpec spec;
            spec.guid = guid;
            spec.type = element.type.typeID;
            spec.layer = element.layer;
            spec.story = element.story;
            spec.userData = element.userData;
            spec.userDataVersion = element.userDataVersion;
            spec.userDataPlatform = element.userDataPlatform;
            spec.object = element.object;
            spec.params = element.params;
            elements.push_back(spec);
        }
        const auto parts = Project().Library().Parts();
        // The library's next index is carried over so that numbering continues after the reopen.
        const Int32 nextIndex = Project().Library().nextIndex;
        const auto materials = Project().GetMaterials().All();
        // Runs the outside-command check on the old session before it is torn down.
        CheckNoChangeOutsideCommands();

        // Tears down and sets up only the base host, skipping SphereHostTest's resets, so the
        // library service and the tracker keep their state as a loaded add-on would.
        vhost::testing::HostTest::TearDown();
        vhost::testing::HostTest::SetUp();
        // The new session needs the same geolocation that SetUp gives, or viewpoint and model
        // coordinates would no longer match.
        UseGeoLocation(kPi / 2, {0, 0, 0});
        Project().Library().MutableParts() = parts;
        Project().Library().nextIndex = nextIndex;
        // Only materials beyond those the new host starts with are added back; for example, if the
        // host starts with 2 and the old session had 3, only the third is added.
        for (std::size_t i = Project().GetMaterials().All().size(); i < materials.size(); ++i)
            Project().GetMaterials().Add(materials[i]);
        for (const vhost::ElementSpec& spec : elements)
            ASSERT_EQ(Project().AddElement(spec), spec.guid);
    }

    // Every object element in the model, unfiltered, used to count spheres.
    std::vector<GS::Guid> ObjectElements() {
        API_ElemType objects{};
        objects.typeID = API_ObjectID;
        return Project().ElementsOfType(objects, APIFilt_None);
    }
};

// A viewpoint with a pinpoint gets one sphere at its position, tagged with the exact tag bytes
// under version 10 and platform 1 and observed, all in one command; the viewpoint without a
// pinpoint gets no sphere.
TEST_F(SphereTrackerTest, APinpointGetsOneSphereTaggedWithExactBytesInsideItsCommand) {
    const Issue issue = MakeIssue(12, {{31, Vector3{4.5, 2.25, 3.1}}, {32, std::nullopt}});
    Tracker()->CreateSpheresForIssues(issue);

    ASSERT_EQ(Tracker()->viewpointSpheres.GetSize(), 1u);
    const GS::Guid sphere = SphereOf(31);
    const vhost::Element* element = Project().FindElement(sphere);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->object.pos.x, 4.5);
    EXPECT_EQ(element->object.pos.y, 2.25);
    // The converted height is compared allowing a few units of rounding.
    EXPECT_DOUBLE_EQ(element->object.level, 3.1);
    EXPECT_EQ(element->userData, TagBytes(12, 31, sphere));  // no terminating zero
    EXPECT_EQ(element->userDataVersion, 10);
    EXPECT_EQ(element->userDataPlatform, 1);
    EXPECT_EQ(Project().ObserverFlags(sphere), 5u);
    // The sphere and its tag are one step to undo.
    ASSERT_EQ(CommandNames(), std::vector<std::string>{"creating clashpinpoint"});
    EXPECT_TRUE(Tracker()->HasSpheresForIssue(issue));

    // Asked again: nothing new.
    Tracker()->CreateSpheresForIssues(issue);
    // One object and one command show that the second call skipped the viewpoint already in the
    // map.
    EXPECT_EQ(ObjectElements().size(), 1u);
    EXPECT_EQ(CommandNames().size(), 1u);
}

TEST_F(SphereTrackerTest, ThePinpointIsConvertedIntoModelCoordinates) {
    UseGeoLocation(0.0, {10, 20, 3});  // viewpoint (x, y, z) -> model (10 + y, 20 - x, 3 + z)
    // Worked example: viewpoint (1, 2, 3) maps to model (10 + 2, 20 - 1, 3 + 3), which is (12, 19,
    // 6).
    Tracker()->CreateSpheresForIssues(MakeIssue(1, {{5, Vector3{1, 2, 3}}}));
    const vhost::Element* element = Project().FindElement(SphereOf(5));
    ASSERT_NE(element, nullptr);
    // EXPECT_NEAR because the rotation passes through trigonometric values that are not exact.
    EXPECT_NEAR(element->object.pos.x, 12, 1e-9);
    EXPECT_NEAR(element->object.pos.y, 19, 1e-9);
    EXPECT_NEAR(element->object.level, 6, 1e-9);
}

// A failed creation leaves no map entry and the issue counts as having no spheres, so a later call
// tries again.
TEST_F(SphereTrackerTest, AFailedCreationRecordsNothing) {
    const Issue issue = MakeIssue(1, {{5, Vector3{1, 2, 3}}});
    vhost::InjectFailure("ACAPI_Element_Create", APIERR_GENERAL);
    Tracker()->CreateSpheresForIssues(issue);
    EXPECT_TRUE(Tracker()->viewpointSpheres.IsEmpty());
    EXPECT_FALSE(Tracker()->HasSpheresForIssue(issue));

    Tracker()->CreateSpheresForIssues(issue);  // the next try makes it
    EXPECT_FALSE(SphereOf(5).IsNull());
}

// Removing an issue deletes all its spheres in one command, drops their map entries and records
// the issue id, while other issues' spheres stay.
TEST_F(SphereTrackerTest, RemovingAnIssuesSpheresDeletesThemInOneCommandAndRemembersTheIssue) {
    const Issue issue = MakeIssue(7, {{1, Vector3{0, 0, 0}}, {2, Vector3{1, 1, 1}}});
    const Issue other = MakeIssue(8, {{3, Vector3{2, 2, 2}}});
    Tracker()->CreateSpheresForIssues(issue);
    Tracker()->CreateSpheresForIssues(other);
    const GS::Guid kept = SphereOf(3);

    Tracker()->RemoveSpheresForIssue(issue);
    // Only the other issue's sphere is left.
    EXPECT_EQ(ObjectElements(), std::vector<GS::Guid>{kept});
    EXPECT_EQ(Tracker()->viewpointSpheres.GetKeys(), GS::Array<Int32>{3});
    // The removed issue's id is now kept in removedIssueIds.
    EXPECT_EQ(Tracker()->removedIssueIds, GS::Array<Int32>{7});
    EXPECT_EQ(CommandNames().back(), "removing clashpinpoint");
    EXPECT_EQ(Project().Undo().Commands().back().changes.size(), 1u);  // one deletion of both

    // Without tracked spheres: no command, but the issue is remembered (once).
    const std::size_t commands = CommandNames().size();
    // Removing an issue again, or removing one with no viewpoints, runs no command; id 7 stays
    // listed once and 9 is added.
    Tracker()->RemoveSpheresForIssue(issue);
    Tracker()->RemoveSpheresForIssue(MakeIssue(9, {}));
    EXPECT_EQ(CommandNames().size(), commands);
    EXPECT_EQ(Tracker()->removedIssueIds, (GS::Array<Int32>{7, 9}));

    // Creating the issue's spheres again forgets that it was removed.
    Tracker()->CreateSpheresForIssues(issue);
    // Only the re-created issue is forgotten, so 9 stays.
    EXPECT_EQ(Tracker()->removedIssueIds, GS::Array<Int32>{9});
    // Two new spheres plus the kept one make three.
    EXPECT_EQ(ObjectElements().size(), 3u);
}

// Switching off deletes every marker sphere found in the model, tracked or not, but not an object
// on another layer or of another part; it empties the map but keeps removed issue ids, and
// switching back on clears them.
TEST_F(SphereTrackerTest, SwitchingMarkersOffDeletesEveryMarkerSphereInOneCommand) {
    Tracker()->CreateSpheresForIssues(MakeIssue(1, {{1, Vector3{0, 0, 0}}}));
    const GS::Guid untracked = AddTagged("");             // a marker sphere the tracker never knew
    const GS::Guid otherLayer = AddTagged("", 10, 1, 2);  // on another layer: not a marker
    vhost::ElementSpec plain;
    plain.type = API_ObjectID;
    const GS::Guid otherObject = Project().AddElement(plain);  // of another part
    // An id pushed by hand, to see whether switching off touches the removed list.
    Tracker()->removedIssueIds.Push(4);

    Tracker()->SetGlobalCreateSphereState(false);
    EXPECT_FALSE(Tracker()->globalCreateSphereState);
    auto left = ObjectElements();
    std::sort(left.begin(), left.end());
    auto expected = std::vector<GS::Guid>{otherLayer, otherObject};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(Project().FindElement(untracked), nullptr);
    EXPECT_TRUE(Tracker()->viewpointSpheres.IsEmpty());
    // Still 4: switching off leaves removedIssueIds alone.
    EXPECT_EQ(Tracker()->removedIssueIds, GS::Array<Int32>{4});
    EXPECT_EQ(CommandNames().back(), "deleting clashpinpoint");

    Tracker()->SetGlobalCreateSphereState(true);
    EXPECT_TRUE(Tracker()->globalCreateSphereState);
    // Switching on clears the removed ids.
    EXPECT_TRUE(Tracker()->removedIssueIds.IsEmpty());
}

// A project-change reset deletes every tracked sphere, but when the element list cannot be read it
// deletes nothing and keeps the map.
TEST_F(SphereTrackerTest, AProjectChangeDeletesEverySphereAndAFailedListDeletesNone) {
    Tracker()->CreateSpheresForIssues(MakeIssue(1, {{1, Vector3{0, 0, 0}}, {2, Vector3{1, 0, 0}}}));
    vhost::InjectFailure("ACAPI_Element_GetElemList", APIERR_GENERAL);
    Tracker()->ResetOnPellaroProjectChange();
    EXPECT_EQ(ObjectElements().size(), 2u);
    EXPECT_EQ(Tracker()->viewpointSpheres.GetSize(), 2u);

    Tracker()->ResetOnPellaroProjectChange();
    EXPECT_TRUE(ObjectElements().empty());
    EXPECT_TRUE(Tracker()->viewpointSpheres.IsEmpty());
}

// On a model with one plain object and no part, switching off, resetting and rebuilding write no
// part, add no material to the two the host starts with, run no command and keep the object.
TEST_F(SphereTrackerTest, DeletingAndRebuildingNeverWriteTheMarkerPart) {
    vhost::ElementSpec plain;
    plain.type = API_ObjectID;
    Project().AddElement(plain);
    Tracker()->SetGlobalCreateSphereState(false);
    Tracker()->ResetOnPellaroProjectChange();
    SphereTracker::RestoreFromModel();
    EXPECT_TRUE(Project().Library().Parts().empty());
    EXPECT_TRUE(Project().GetMaterials().All().size() == 2u);
    EXPECT_TRUE(CommandNames().empty());
    EXPECT_EQ(ObjectElements().size(), 1u);
}

// ReadSphereTag parses all three values back from the sphere's user data.
TEST_F(SphereTrackerTest, ATagReadsBackFromExactlyItsBytes) {
    Tracker()->CreateSpheresForIssues(MakeIssue(12, {{34, Vector3{0, 0, 0}}}));
    const GS::Guid sphere = SphereOf(34);
    const auto tag = Tracker()->ReadSphereTag(GSGuid2APIGuid(sphere));
    ASSERT_TRUE(tag.has_value());
    EXPECT_EQ(tag->issue.Get(), 12);
    EXPECT_EQ(tag->viewpoint.Get(), 34);
    EXPECT_EQ(tag->sphere.Get(), sphere);

    // TagSphere writes over it inside its own command.
    EXPECT_TRUE(Tracker()->TagSphere(13, 35, GSGuid2APIGuid(sphere)));
    // The user data now holds the new tag's exact bytes, still with the sphere's own GUID.
    EXPECT_EQ(UserDataOf(sphere), TagBytes(13, 35, sphere));
    // TagSphere's command uses the same name as the creation command.
    EXPECT_EQ(CommandNames().back(), "creating clashpinpoint");
    // A GUID with no element behind it gives false.
    EXPECT_FALSE(Tracker()->TagSphere(1, 2, GSGuid2APIGuid(GS::Guid::Generate())));
}

// Only user data of version 10 on platform 1 is read as a tag; another platform, another version
// or empty user data gives none.
TEST_F(SphereTrackerTest, UserDataOfAnotherVersionOrNoneIsNoTag) {
    const std::string bytes = TagBytes(1, 2, GS::Guid::Generate());
    EXPECT_TRUE(Tracker()->ReadSphereTag(GSGuid2APIGuid(AddTagged(bytes))).has_value());
    EXPECT_FALSE(Tracker()->ReadSphereTag(GSGuid2APIGuid(AddTagged(bytes, 10, 2))).has_value());
    EXPECT_FALSE(Tracker()->ReadSphereTag(GSGuid2APIGuid(AddTagged(bytes, 9, 1))).has_value());
    EXPECT_FALSE(Tracker()->ReadSphereTag(GSGuid2APIGuid(AddTagged("", 0, 0))).has_value());
    // Text that is no JSON is a tag with nothing set.
    const auto empty = Tracker()->ReadSphereTag(GSGuid2APIGuid(AddTagged("not json")));
    ASSERT_TRUE(empty.has_value());
    // Unparsable text still gives a tag, with every field left unset.
    EXPECT_FALSE(empty->viewpoint.HasValue());
}

// RestoreFromModel scans the object elements, registers each tag that has both a viewpoint and a
// sphere under the element's own GUID, keeps the first element found for each viewpoint, observes
// every such element and clears removedIssueIds.
TEST_F(SphereTrackerTest, RebuildingRegistersEachTaggedSphereByItsOwnGuid) {
    Tracker()->CreateSpheresForIssues(MakeIssue(1, {{10, Vector3{0, 0, 0}}}));
    const GS::Guid original = SphereOf(10);
    // The user copied the sphere: the copy carries the original's tag.
    const GS::Guid copy = Project().CopyElement(original);
    ASSERT_FALSE(copy.IsNull());
    // A tag naming another element, and tags without their viewpoint or sphere.
    const GS::Guid foreign = AddTagged(TagBytes(2, 20, GS::Guid::Generate()));
    // A tag with a sphere but no viewpoint, which must not be registered.
    AddTagged("{\"issue\":3,\"sphere\":\"" + GS::Guid::Generate().ToUniString().ToUtf8() + "\"}");
    // A tag with a viewpoint but no sphere, which must not be registered.
    AddTagged("{\"issue\":3,\"viewpoint\":30}");
    AddTagged("not json");
    // A viewpoint written as a string; the expected keys below show it is not registered.
    AddTagged("{\"viewpoint\":\"40\"}");
    Tracker()->removedIssueIds.Push(5);

    SphereTracker::RestoreFromModel();
    EXPECT_EQ(Tracker()->viewpointSpheres.GetKeys(), (GS::Array<Int32>{10, 20}));
    EXPECT_EQ(SphereOf(10), original);  // the first element found of that viewpoint
    EXPECT_EQ(SphereOf(20), foreign);   // the element's own guid, not the tag's
    EXPECT_TRUE(Tracker()->removedIssueIds.IsEmpty());
    // The copy is observed even though the map keeps the original, so every tagged element is
    // watched.
    EXPECT_EQ(Project().ObserverFlags(copy), 5u);
    EXPECT_EQ(Project().ObserverFlags(foreign), 5u);
}

// After a reopen the host has no observers, so RestoreFromModel must rebuild the map from user
// data alone, observe the spheres and write nothing, and the rebuilt map must then drive removal.
TEST_F(SphereTrackerTest, TheSpheresOfAReopenedProjectAreFoundAgainFromTheModel) {
    Tracker()->CreateSpheresForIssues(
        MakeIssue(1, {{10, Vector3{0, 0, 0}}, {11, Vector3{5, 5, 1}}}));
    Tracker()->CreateSpheresForIssues(MakeIssue(2, {{20, Vector3{-3, 2, 0}}}));
    const std::vector<std::pair<Int32, GS::Guid>> spheres = {
        {10, SphereOf(10)}, {11, SphereOf(11)}, {20, SphereOf(20)}};

    ReopenProject();
    ASSERT_EQ(ObjectElements().size(), 3u);
    // The new session has no observers, so being observed afterwards proves that RestoreFromModel
    // attached them.
    EXPECT_FALSE(Project().IsObserved(spheres[0].second));
    SphereTracker::RestoreFromModel();  // what the project-opened event does

    EXPECT_EQ(Tracker()->viewpointSpheres.GetSize(), 3u);
    for (const auto& [viewpoint, sphere] : spheres) {
        SCOPED_TRACE(viewpoint);
        EXPECT_EQ(SphereOf(viewpoint), sphere);
        EXPECT_EQ(Project().ObserverFlags(sphere), 5u);
    }
    EXPECT_TRUE(CommandNames().empty());  // found, nothing written
    // The part carried over from the old library is still the only one; rebuilding writes no
    // other.
    EXPECT_EQ(Project().Library().Parts().size(), 1u);

    // And they are removed as before.
    Tracker()->RemoveSpheresForIssue(MakeIssue(2, {{20, Vector3{-3, 2, 0}}}));
    // Two of the three spheres remain, deleted through the map rebuilt from the model.
    EXPECT_EQ(ObjectElements().size(), 2u);
    EXPECT_EQ(CommandNames(), std::vector<std::string>{"removing clashpinpoint"});
}

// With no tracker, RestoreFromModel does nothing and creates none; with a tracker but an element
// list that cannot be read, it empties the map instead of keeping stale entries.
TEST_F(SphereTrackerTest, RebuildingNeedsATrackerAndAListOfObjects) {
    Tracker()->CreateSpheresForIssues(MakeIssue(1, {{10, Vector3{0, 0, 0}}}));
    SphereTracker::ResetForTesting();
    SphereTracker::RestoreFromModel();
    // PeekInstance returning null shows that the rebuild did not create a tracker.
    EXPECT_EQ(SphereTracker::PeekInstance(), nullptr);

    // An entry for a GUID with no element behind it, which the failed rebuild must still drop.
    Tracker()->viewpointSpheres.Add(99, GSGuid2APIGuid(GS::Guid::Generate()));
    vhost::InjectFailure("ACAPI_Element_GetElemList", APIERR_GENERAL);
    SphereTracker::RestoreFromModel();
    EXPECT_TRUE(Tracker()->viewpointSpheres.IsEmpty());
}

}  // namespace
}  // namespace vessik::viewpointstest
