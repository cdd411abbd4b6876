// The project and element event handlers and what they do to the viewpoint services.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "Events/ElementEventHandler.hpp"
#include "Events/ProjectEventHandler.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Rotation/RotationProvider.hpp"
#include "Spheres/SphereLib.hpp"
#include "Spheres/SphereTracker.hpp"
#include "Testing/detail/HostTest.hpp"

using mirlec::services::RotationProvider;
using mirlec::services::SphereTracker;

namespace {

// Both singletons are reset before and after every test, so tracker contents or a cached provider
// from one test cannot reach the next one, or a test of another fixture.
class EventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SphereTracker::ResetForTesting();
        RotationProvider::ResetInstance();
    }
    void TearDown() override { SetUp(); }

    // A fresh random guid on each call, so an element never matches a table entry unless a test
    // reuses the guid on purpose.
    static API_Guid NewGuid() { return GSGuid2APIGuid(GS::Guid::Generate()); }

    // Value-initialises the notification and sets only the event kind, element type and guid, so
    // every other field the handler might read is zero.
    static API_NotifyElementType Event(API_ElementDBEventID kind, API_ElemTypeID type,
                                       const API_Guid& guid) {
        API_NotifyElementType event{};
        event.notifID = kind;
        event.elemHead.type.typeID = type;
        event.elemHead.guid = guid;
        return event;
    }
};

}  // namespace

// The tracker is refilled on each round because the previous round emptied it; SCOPED_TRACE labels
// any failure with the event number.
TEST_F(EventHandlerTest, ProjectChangesRebuildTheSphereTableAndDropTheRotation) {
    for (const API_NotifyEventID event : {APINotify_New, APINotify_NewAndReset, APINotify_Open}) {
        SCOPED_TRACE(event);
        // The checks below read through this same pointer, so the handler must empty the existing
        // tracker, not only put a new one in its place.
        const auto tracker = SphereTracker::GetInstance();
        tracker->viewpointSpheres.Add(7, NewGuid());
        tracker->removedIssueIds.Push(3);
        // Kept so the provider made after the event can be shown to be a different object.
        const auto oldProvider = RotationProvider::GetInstance();

        EXPECT_EQ(ProjectEventHandler(event, 0), NoError);
        EXPECT_TRUE(tracker->viewpointSpheres.IsEmpty());
        EXPECT_TRUE(tracker->removedIssueIds.IsEmpty());
        // PeekInstance does not create an instance, so nullptr shows the handler dropped the
        // provider without building a new one.
        EXPECT_EQ(RotationProvider::PeekInstance(), nullptr);
        // The next use reads the project then current into a new provider.
        EXPECT_NE(RotationProvider::GetInstance(), oldProvider);
    }
}

// With no tracker yet, opening a project must not create one as a side effect; PeekInstance is
// used so the check itself creates nothing.
TEST_F(EventHandlerTest, AProjectChangeMakesNoTrackerWhenThereIsNone) {
    EXPECT_EQ(ProjectEventHandler(APINotify_Open, 0), NoError);
    EXPECT_EQ(SphereTracker::PeekInstance(), nullptr);
    EXPECT_EQ(RotationProvider::PeekInstance(), nullptr);
}

// Window changes, saves and closes keep both the single table entry and the same provider object.
TEST_F(EventHandlerTest, OtherProjectEventsChangeNothing) {
    const auto tracker = SphereTracker::GetInstance();
    tracker->viewpointSpheres.Add(7, NewGuid());
    const auto provider = RotationProvider::GetInstance();
    for (const API_NotifyEventID event :
         {APINotify_ChangeWindow, APINotify_Save, APINotify_Close}) {
        EXPECT_EQ(ProjectEventHandler(event, 0), NoError);
        EXPECT_EQ(tracker->viewpointSpheres.GetSize(), 1u);
        EXPECT_EQ(RotationProvider::PeekInstance(), provider);
    }
}

// Creating a wall leaves the provider absent; only creating an object makes one. Sending the same
// object event a second time keeps that instance.
TEST_F(EventHandlerTest, ANewObjectCreatesTheRotationProvider) {
    auto event = Event(APINotifyElement_New, API_WallID, NewGuid());
    EXPECT_EQ(ElementEventHandler(&event), NoError);
    EXPECT_EQ(RotationProvider::PeekInstance(), nullptr);

    event = Event(APINotifyElement_New, API_ObjectID, NewGuid());
    EXPECT_EQ(ElementEventHandler(&event), NoError);
    const auto provider = RotationProvider::PeekInstance();
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(ElementEventHandler(&event), NoError);
    EXPECT_EQ(RotationProvider::PeekInstance(), provider);  // an existing one stays
}

// The table maps viewpoint id to sphere guid, and viewpoints 9 and 2 share one sphere. Each delete
// event removes one entry: the first removes key 9 and leaves {4, 2}, the second removes key 2 and
// leaves {4}. The key order shows that insertion order is kept.
TEST_F(EventHandlerTest, ADeletedSphereLeavesTheTableOnlyOnce) {
    const auto tracker = SphereTracker::GetInstance();
    const API_Guid sphere = NewGuid();
    const API_Guid other = NewGuid();
    tracker->viewpointSpheres.Add(4, other);
    tracker->viewpointSpheres.Add(9, sphere);
    tracker->viewpointSpheres.Add(2, sphere);  // the same sphere under a second viewpoint

    // Not a sphere of the table, or not an object: nothing changes.
    auto event = Event(APINotifyElement_Delete, API_ObjectID, NewGuid());
    EXPECT_EQ(ElementEventHandler(&event), NoError);
    // The sphere's guid with a wall type changes nothing, so the element type is checked as well
    // as the guid.
    event = Event(APINotifyElement_Delete, API_WallID, sphere);
    EXPECT_EQ(ElementEventHandler(&event), NoError);
    EXPECT_EQ(tracker->viewpointSpheres.GetSize(), 3u);

    event = Event(APINotifyElement_Delete, API_ObjectID, sphere);
    EXPECT_EQ(ElementEventHandler(&event), NoError);
    EXPECT_EQ(tracker->viewpointSpheres.GetKeys(), (GS::Array<Int32>{4, 2}));
    EXPECT_EQ(ElementEventHandler(&event), NoError);
    EXPECT_EQ(tracker->viewpointSpheres.GetKeys(), (GS::Array<Int32>{4}));
}

// The four followed kinds answer NoError. Copy and the raw numbers 0, 6 and 99 answer the
// not-supported code. Each kind is sent with a wall and with an object to show the answer does not
// depend on the element type.
TEST_F(EventHandlerTest, KindsTheHandlerDoesNotKnowAnswerNotSupportedAndSayWhy) {
    const struct {
        API_ElementDBEventID kind;
        GSErrCode expected;
    } cases[] = {
        {APINotifyElement_New, NoError},
        {APINotifyElement_Change, NoError},
        {APINotifyElement_Edit, NoError},
        {APINotifyElement_Delete, NoError},
        {APINotifyElement_Copy, -2130312313},
        {0, -2130312313},
        {6, -2130312313},
        {99, -2130312313},
    };
    for (const auto& c : cases) {
        for (const API_ElemTypeID type : {API_WallID, API_ObjectID}) {
            // Cleared for each call, so the recorded lines belong to this one call only.
            vhost::ClearRecorded(vhost::channel::Debug);
            const auto event = Event(c.kind, type, NewGuid());
            EXPECT_EQ(ElementEventHandler(&event), c.expected) << c.kind << " type " << type;
            // A refused kind is named in the debug output; a followed one is not.
            std::vector<std::string> handlerLines;
            // Only lines from this handler are compared, so debug output from other code cannot
            // disturb the check.
            for (const std::string& entry : vhost::Recorded(vhost::channel::Debug))
                if (entry.starts_with("ElementEventHandler")) handlerLines.push_back(entry);
            // For kind 99, for example, exactly one line is expected: "ElementEventHandler:
            // element event 99 not followed: ..." ending in a newline. Followed kinds expect no
            // line at all.
            const std::vector<std::string> expectedLines =
                c.expected == NoError
                    ? std::vector<std::string>{}
                    : std::vector<std::string>{"ElementEventHandler: element event " +
                                               std::to_string(c.kind) +
                                               " not followed: only new, changed, edited and "
                                               "deleted elements are followed\n"};
            EXPECT_EQ(handlerLines, expectedLines) << c.kind << " type " << type;
        }
    }
    vhost::ClearRecorded(vhost::channel::Debug);
    // Ties the literal used in the table to the named API constant, so the table fails loudly if
    // the two ever differ.
    EXPECT_EQ(APIERR_NOTSUPPORTED, -2130312313);
}

namespace {

// The handler installed with the stand-in host, as start-up installs it.
class SphereUpkeepTest : public vhost::testing::HostTest {
protected:
    // Host setup comes first, then the singletons are reset, then ElementEventHandler is installed
    // as the element observer. Element deletions in the host model then reach the handler with no
    // direct call. ASSERT stops SetUp if installing fails.
    void SetUp() override {
        HostTest::SetUp();
        SphereTracker::ResetForTesting();
        mirlec::services::SphereLib::ResetForTesting();
        RotationProvider::ResetInstance();
        ASSERT_EQ(ACAPI_Notification_InstallElementObserver(ElementEventHandler), NoError);
    }
    // Tears down in the reverse order of SetUp, with the host last.
    void TearDown() override {
        SphereTracker::ResetForTesting();
        mirlec::services::SphereLib::ResetForTesting();
        RotationProvider::ResetInstance();
        HostTest::TearDown();
    }
};

}  // namespace

// Issue 1 gets viewpoints 10 and 11, with pinpoints at (10,0,0) and (11,0,0), so
// CreateSpheresForIssues adds two entries. Deleting the element of viewpoint 10 in the host model
// drives the installed observer, which leaves only key 11.
TEST_F(SphereUpkeepTest, ASphereTheUserDeletesLeavesTheTableAtOnce) {
    pellaro::models::Issue issue;
    issue.Id.Set(1);
    for (const Int32 id : {10, 11}) {
        pellaro::models::Viewpoint viewpoint;
        viewpoint.Id.Set(id);
        pellaro::models::PinPoint pinpoint;
        pinpoint.Position.Set(pellaro::models::Xyz(id, 0, 0));
        viewpoint.Pinpoint.Set(pinpoint);
        issue.Viewpoints.Push(viewpoint);
    }
    const auto tracker = SphereTracker::GetInstance();
    tracker->CreateSpheresForIssues(issue);
    ASSERT_EQ(tracker->viewpointSpheres.GetSize(), 2u);

    EXPECT_TRUE(
        TheHost().GetModel().DeleteElement(APIGuid2GSGuid(tracker->viewpointSpheres.Get(10))));
    EXPECT_EQ(tracker->viewpointSpheres.GetKeys(), GS::Array<Int32>{11});
}
