// Object elements through the C API: defaults, creation with parameters inside an undoable
// command, reading, user data byte for byte, deletion of a list with the observers' events, and
// every model change refused outside an undoable command.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Attribute.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "ACAPI/LibraryPart.hpp"
#include "ACAPI/Notification.hpp"
#include "ACAPI/Undo.hpp"
#include "GSRoot/MemoryManager.hpp"
#include "Host/detail/HostChannels.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Host/detail/Renderer.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using Entries = std::vector<std::string>;

// The handler is a free function that gets no context from the caller, so it reaches the fixture's
// vector through this pointer; it is null between tests, and then notifications are dropped.
std::vector<std::string>* events = nullptr;

// Logs each notification as "<notifID> <guid>", which is the form the tests compare against. It
// serves both as the element observer and as the new-element catch. It always answers NoError, so
// it never vetoes anything.
GSErrCode ElementHandler(const API_NotifyElementType* event) {
    if (events != nullptr) {
        events->push_back(std::to_string(event->notifID) + " " +
                          APIGuidToString(event->elemHead.guid).ToUtf8());
    }
    return NoError;
}

// Each test starts with both notification hooks installed, two stories set, and one sphere part in
// the library, which Place uses by default.
class ElementRecordTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The pointer is set before the hooks are installed, so any notification sent during the
        // rest of SetUp already lands in seen.
        events = &seen;
        ASSERT_EQ(ACAPI_Notification_InstallElementObserver(ElementHandler), NoError);
        API_ElemType objects;
        objects.typeID = API_ObjectID;
        // Only new objects are caught. Each placement therefore adds one "1 <guid>" entry to seen.
        ASSERT_EQ(ACAPI_Notification_CatchNewElement(&objects, ElementHandler), NoError);
        // Story 0 sits at level -3.0 and story 1 at 0.0. Place hard-codes story 0 and its -3.0
        // when it turns an absolute z into a level.
        ASSERT_TRUE(
            Project().GetSettings().SetStories({{0, -3.0, "Basement"}, {1, 0.0, "Ground"}}));
        // The part is a "SPHERE A" script with parameters 0.5 and 0.25. Place copies these into
        // xRatio and yRatio.
        part = MakePart("SPHERE A ", 0.5, 0.25);
    }
    void TearDown() override {
        // The pointer is cleared before the base teardown, so a late notification cannot write
        // into seen while the fixture is being destroyed.
        events = nullptr;
        HostTest::TearDown();
    }

    vhost::Model& Project() { return TheHost().GetModel(); }

    // A library part with a 3D script and a parameter section, made inside its own command.
    Int32 MakePart(const std::string& script, double a, double b) {
        API_LibPart record{};
        record.typeID = APILib_ObjectID;
        // The name is "Part N", where N is the number of parts before this one, so successive
        // calls never reuse a name.
        APIUniStringToUTF16("Part " + std::to_string(Project().Library().Parts().size()),
                            record.docu_UName, 256);
        // EXPECT is used here because gtest's ASSERT macros need a void function, and this one
        // returns the index.
        EXPECT_EQ(ACAPI_CallUndoableCommand(
                      "make part",
                      [&] {
                          // If creation fails, the command ends with that code and the function
                          // returns the zero-initialised record.index.
                          if (GSErrCode err = ACAPI_LibraryPart_Create(&record)) {
                              return err;
                          }
                          API_LibPartSection section{};
                          // The script bytes go into a CSD3 section. They must be written between
                          // NewSection and EndSection.
                          section.sectType = FourCC("CSD3");
                          ACAPI_LibraryPart_NewSection(&section);
                          ACAPI_LibraryPart_WriteSection(static_cast<Int32>(script.size()),
                                                         script.data());
                          ACAPI_LibraryPart_EndSection();
                          GSHandle params = nullptr;
                          // The parameters a and b are packed into a handle, added as a DRAP
                          // section, and then freed here. The tests that end on a live-handle
                          // count expect no handle to be left behind.
                          ACAPI_LibraryPart_BuildParamSection(&record, nullptr, a, b, &params);
                          section.sectType = FourCC("DRAP");
                          ACAPI_LibraryPart_AddSection(&section, params, nullptr);
                          BMKillHandle(&params);
                          // The result of the save becomes the result of the command, which the
                          // EXPECT_EQ above checks.
                          return ACAPI_LibraryPart_Save(&record);
                      }),
                  NoError);
        return record.index;
    }

    // Packs four characters big-endian, with the first one in the top byte. For "CSD3" that is
    // 'C'<<24 | 'S'<<16 | 'D'<<8 | '3'. The array has five elements because it includes the
    // string's terminating zero, which is ignored.
    static API_LibPartSectionType FourCC(const char (&code)[5]) {
        return static_cast<API_LibPartSectionType>(code[0]) << 24 |
               static_cast<API_LibPartSectionType>(code[1]) << 16 |
               static_cast<API_LibPartSectionType>(code[2]) << 8 |
               static_cast<API_LibPartSectionType>(code[3]);
    }

    // An object of the part at the point, as the add-on places a marker: defaults, the part's
    // parameters, story 0, inside "creating".
    GSErrCode Place(const API_Coord3D& at, API_Guid* guid, Int32 libInd) {
        // Every placement runs as a command named "creating", so the undo log shows "begin
        // creating" and "end creating: <code>" around it.
        return ACAPI_CallUndoableCommand("creating", [&]() -> GSErrCode {
            API_Element element{};
            API_ElementMemo memo{};
            element.header.type.typeID = API_ObjectID;
            // The defaults fill both the element and the memo before any field is overridden.
            if (GSErrCode err = ACAPI_Element_GetDefaults(&element, &memo)) return err;
            double a = 0;
            double b = 0;
            Int32 count = 0;
            // The part's parameters fill a, b and memo.params, while count is ignored. An unknown
            // index such as 99 makes Place return this call's error.
            if (GSErrCode err = ACAPI_LibraryPart_GetParams(libInd, &a, &b, &count, &memo.params)) {
                return err;
            }
            element.header.floorInd = 0;
            element.object.libInd = libInd;
            element.object.pos = {at.x, at.y};
            // The level is measured from story 0 at -3.0. For example, z = 1 gives a level of 1 -
            // (-3) = 4.0, which is what the first test reads back.
            element.object.level = at.z - (-3.0);
            element.object.xRatio = a;
            element.object.yRatio = b;
            element.object.mat = 1;
            const GSErrCode err = ACAPI_Element_Create(&element, &memo);
            // The memo is released whether or not creation succeeded. The guid is handed back even
            // on failure, along with the error.
            ACAPI_DisposeElemMemoHdls(&memo);
            *guid = element.header.guid;
            return err;
        });
    }

    // The index of the sphere part made in SetUp. seen collects the handler's entries.
    Int32 part = 0;
    std::vector<std::string> seen;
};

TEST_F(ElementRecordTest, CreatesAnObjectFromDefaultsAndPartParametersInsideACommand) {
    API_Element defaults{};
    defaults.header.type.typeID = API_ObjectID;
    // A null memo is accepted when only the element record is wanted.
    ASSERT_EQ(ACAPI_Element_GetDefaults(&defaults, nullptr), NoError);
    EXPECT_EQ(defaults.header.layer, 1);
    EXPECT_EQ(defaults.object.xRatio, 1.0);
    API_Element wall{};
    wall.header.type.typeID = API_WallID;
    // Only objects have defaults here; asking for a wall's defaults is refused with
    // APIERR_BADELEMENTTYPE.
    EXPECT_EQ(ACAPI_Element_GetDefaults(&wall, nullptr), APIERR_BADELEMENTTYPE);

    // The undo log is cleared so that only this placement's entries are compared. Each command
    // logs its begin, each model call made inside it, and its end with the result code.
    vhost::ClearRecorded("undo");
    API_Guid guid{};
    ASSERT_EQ(Place({2, 3, 1}, &guid, part), NoError);
    ASSERT_FALSE(IsNullAPIGuid(guid));
    EXPECT_EQ(vhost::Recorded("undo"),
              (Entries{"begin creating", "creating: ACAPI_Element_Create", "end creating: 0"}));
    // Only the new-element catch reports at this point, with notification id 1.
    EXPECT_EQ(seen, (Entries{"1 " + APIGuidToString(guid).ToUtf8()}));  // new-element catch

    API_Element read{};
    read.header.guid = guid;
    ASSERT_EQ(ACAPI_Element_Get(&read), NoError);
    EXPECT_EQ(read.header.type.typeID, API_ObjectID);
    EXPECT_EQ(read.header.layer, 1);
    EXPECT_EQ(read.header.floorInd, 0);
    EXPECT_EQ(read.object.libInd, part);
    EXPECT_EQ(read.object.pos.x, 2.0);
    EXPECT_EQ(read.object.pos.y, 3.0);
    EXPECT_EQ(read.object.level, 4.0);  // 1 above the basement's level of -3
    EXPECT_EQ(read.object.xRatio, 0.5);
    EXPECT_EQ(read.object.yRatio, 0.25);
    EXPECT_EQ(read.object.mat, 1);

    // "SPHERE A": a box of half-size A around the point, drawn in the 3D window.
    API_Box3D box{};
    // The sphere has A = 0.5 and is centred at the absolute point (2, 3, 1). Its box therefore
    // runs from 1.5 to 2.5 in x and from 0.5 to 1.5 in z.
    ASSERT_EQ(ACAPI_Element_CalcBounds(&read.header, &box), NoError);
    EXPECT_EQ(box.xMin, 1.5);
    EXPECT_EQ(box.zMin, 0.5);
    EXPECT_EQ(box.zMax, 1.5);
    // The eye is at (2, -10, 1), looking at the sphere's centre, so the middle pixel of the
    // picture must be covered.
    ASSERT_TRUE(Project().Get3DWindow().SetPerspective({2, -10, 1}, {2, 3, 1}, 30.0));
    const vhost::Image picture = vhost::Render3DWindow(Project(), false);
    EXPECT_NE(picture.At(picture.width / 2, picture.height / 2), vhost::BackgroundColour);

    // Drawn as the sphere its box encloses: seen face on, a disc of pi/4 of the box's square,
    // its rim towards the top brighter than its middle, which faces the eye along y.
    ASSERT_TRUE(Project().Get3DWindow().SetSize(200, 200));
    // This is a parallel view through the centre, looking along +y with +z up. On the 200-by-200
    // image, the box's 1-by-1 face covers 100 by 100 pixels.
    ASSERT_TRUE(Project().Get3DWindow().SetParallel({2, 3, 1}, {0, 1, 0}, {0, 0, 1}, 2.0));
    const vhost::Image front = vhost::Render3DWindow(Project(), false);
    std::size_t covered = 0;
    for (Int32 y = 0; y < front.height; ++y)
        for (Int32 x = 0; x < front.width; ++x)
            covered += front.At(x, y) != vhost::BackgroundColour;
    // The covered pixel count is divided by the box's 10000 pixels. A disc gives pi/4, about
    // 0.785, and a tolerance of 0.02 allows for edge pixels.
    EXPECT_NEAR(static_cast<double>(covered) / (100 * 100), 3.14159265 / 4, 0.02);
    EXPECT_EQ(front.At(5, 5), vhost::BackgroundColour);  // the box's corner stays empty
    const vhost::Rgb middle = front.At(100, 100);
    // Row 54 lies just inside the disc's upper rim, which is near row 50 on a disc centred at row
    // 100 with a radius of 50 pixels.
    const vhost::Rgb top = front.At(100, 54);
    EXPECT_GT(top.r + top.g + top.b, middle.r + middle.g + middle.b);

    // Its colour comes from the part and the place, not from the guid a session gives it.
    API_Guid twin{};
    // The twin has the same part and the same point. Only its guid differs.
    ASSERT_EQ(Place({2, 3, 1}, &twin, part), NoError);
    const vhost::Element* a = Project().FindElement(APIGuid2GSGuid(guid));
    const vhost::Element* b = Project().FindElement(APIGuid2GSGuid(twin));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Colour taken from the element records must match, while colour taken from the guids must
    // not. This shows that the guid plays no part in an element's colour.
    EXPECT_EQ(vhost::ElementColour(*a), vhost::ElementColour(*b));
    EXPECT_NE(vhost::ElementColour(a->guid), vhost::ElementColour(b->guid));

    // A part with another script gives no 3D body.
    const Int32 plain = MakePart("BLOCK 1, 1, 1", 1, 1);
    ASSERT_EQ(Place({0, 0, 0}, &guid, plain), NoError);
    read.header.guid = guid;
    EXPECT_EQ(ACAPI_Element_CalcBounds(&read.header, &box), APIERR_GENERAL);
}

TEST_F(ElementRecordTest, RefusedCreationsCreateNothing) {
    const USize before = Project().GetElementCount();
    API_Guid guid{};
    // The part index 99 does not exist, so Place fails with APIERR_BADINDEX.
    EXPECT_EQ(Place({0, 0, 0}, &guid, 99), APIERR_BADINDEX);  // no such part
    EXPECT_EQ(ACAPI_CallUndoableCommand("creating",
                                        [&] {
                                            API_Element element{};
                                            element.header.type.typeID = API_ObjectID;
                                            // The result of GetDefaults is ignored here, because
                                            // Create's answer is the one under test.
                                            ACAPI_Element_GetDefaults(&element, nullptr);
                                            element.object.libInd = part;
                                            element.object.mat = 7;  // no such material
                                            return ACAPI_Element_Create(&element, nullptr);
                                        }),
              APIERR_BADINDEX);
    EXPECT_EQ(ACAPI_CallUndoableCommand("creating",
                                        [&] {
                                            API_Element element{};
                                            element.header.type.typeID = API_ObjectID;
                                            ACAPI_Element_GetDefaults(&element, nullptr);
                                            element.object.libInd = part;
                                            // A NaN coordinate is refused with APIERR_BADPARS, not
                                            // stored.
                                            element.object.pos.x = std::nan("");
                                            return ACAPI_Element_Create(&element, nullptr);
                                        }),
              APIERR_BADPARS);
    // None of the three refusals adds an element or sends a new-element notification.
    EXPECT_EQ(Project().GetElementCount(), before);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ElementRecordTest, ModelChangesOutsideAnUndoableCommandFailAndSayWhy) {
    API_Guid guid{};
    ASSERT_EQ(Place({0, 0, 0}, &guid, part), NoError);
    const USize elements = Project().GetElementCount();
    const std::size_t parts = Project().Library().Parts().size();
    // The debug channel is cleared so that only the five refusals below are compared.
    vhost::ClearRecorded(vhost::channel::Debug);

    API_Element element{};
    element.header.type.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&element, nullptr), NoError);
    element.object.libInd = part;
    // No command is open at this point, so each model call is refused with APIERR_NEEDSUNDOSCOPE
    // and logs its own name.
    EXPECT_EQ(ACAPI_Element_Create(&element, nullptr), APIERR_NEEDSUNDOSCOPE);
    GS::Array<API_Guid> list;
    list.Push(guid);
    EXPECT_EQ(ACAPI_Element_Delete(list), APIERR_NEEDSUNDOSCOPE);
    API_Elem_Head head{};
    head.guid = guid;
    API_ElementUserData data{};
    const char bytes[] = "x";
    // A one-byte handle holding "x"; it is freed straight after the refused call.
    ASSERT_EQ(BMPtrToHandle(bytes, &data.dataHdl, 1), NoError);
    EXPECT_EQ(ACAPI_Element_SetUserData(&head, &data), APIERR_NEEDSUNDOSCOPE);
    BMKillHandle(&data.dataHdl);
    API_LibPart record{};
    record.typeID = APILib_ObjectID;
    APIUniStringToUTF16("Outside", record.docu_UName, 256);
    EXPECT_EQ(ACAPI_LibraryPart_Create(&record), APIERR_NEEDSUNDOSCOPE);
    API_Attribute material{};
    material.header.typeID = API_MaterialID;
    std::strcpy(material.header.name, "Outside");
    EXPECT_EQ(ACAPI_Attribute_Create(&material), APIERR_NEEDSUNDOSCOPE);

    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (Entries{"model change outside an undoable command: ACAPI_Element_Create",
                       "model change outside an undoable command: ACAPI_Element_Delete",
                       "model change outside an undoable command: ACAPI_Element_SetUserData",
                       "model change outside an undoable command: ACAPI_LibraryPart_Create",
                       "model change outside an undoable command: ACAPI_Attribute_Create"}));
    EXPECT_EQ(Project().GetElementCount(), elements);
    EXPECT_EQ(Project().Library().Parts().size(), parts);
    // The placed element still exists and has gained no user data.
    EXPECT_FALSE(Project().FindElement(APIGuid2GSGuid(guid))->hasUserData);
    UInt32 count = 0;
    ASSERT_EQ(ACAPI_Attribute_GetNum(API_MaterialID, &count), NoError);
    // The material count is still two, so the refused material was not added.
    EXPECT_EQ(count, 2u);
    // Reads and view changes need no command.
    EXPECT_EQ(ACAPI_Element_Get(&element), APIERR_BADID);  // the refused one has no guid
    // Every handle made in this test has been freed.
    EXPECT_EQ(BMGetLiveHandleCount(), 0);
}

TEST_F(ElementRecordTest, UndoableCommandsLogRefuseNestingAndEndOnException) {
    vhost::ClearRecorded("undo");
    vhost::ClearRecorded(vhost::channel::Debug);
    bool innerRan = false;
    // A command opened inside another is refused before its body runs. The outer command then
    // returns that refusal as its own result. The inner command leaves nothing in the undo log and
    // only a single debug line.
    EXPECT_EQ(ACAPI_CallUndoableCommand("outer",
                                        [&] {
                                            return ACAPI_CallUndoableCommand("inner", [&] {
                                                innerRan = true;
                                                return NoError;
                                            });
                                        }),
              APIERR_REFUSEDCMD);
    EXPECT_FALSE(innerRan);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (Entries{"undoable command inside another: inner"}));

    // The exception passes out of the call, yet the command is still closed and logged with
    // APIERR_GENERAL.
    EXPECT_THROW(ACAPI_CallUndoableCommand(
                     "throws", []() -> GSErrCode { throw std::runtime_error("from the command"); }),
                 std::runtime_error);
    EXPECT_FALSE(Project().Undo().IsOpen());
    // Any code the body returns, even one that is not an API error, becomes the command's result.
    EXPECT_EQ(ACAPI_CallUndoableCommand("answers", [] { return GSErrCode(-5); }), -5);
    // The next call fails with -6 without running its body. It writes nothing to the undo log and
    // leaves no command entry.
    vhost::InjectFailure("ACAPI_CallUndoableCommand", -6, 1);
    bool ran = false;
    EXPECT_EQ(ACAPI_CallUndoableCommand("injected",
                                        [&] {
                                            ran = true;
                                            return NoError;
                                        }),
              -6);
    EXPECT_FALSE(ran);
    EXPECT_EQ(vhost::Recorded("undo"),
              (Entries{"begin outer", "end outer: " + std::to_string(APIERR_REFUSEDCMD),
                       "begin throws", "end throws: " + std::to_string(APIERR_GENERAL),
                       "begin answers", "end answers: -5"}));
    // The last command recorded is "answers", so the injected failure added no entry.
    const vhost::UndoCommand& last = Project().Undo().Commands().back();
    EXPECT_EQ(last.name, "answers");
    EXPECT_EQ(last.result, -5);
    EXPECT_TRUE(last.finished);
}

TEST_F(ElementRecordTest, UserDataKeepsExactlyTheBytesStored) {
    API_Guid guid{};
    ASSERT_EQ(Place({0, 0, 0}, &guid, part), NoError);
    API_Elem_Head head{};
    head.guid = guid;

    API_ElementUserData none{};
    ASSERT_EQ(ACAPI_Element_GetUserData(&head, &none), NoError);
    // An element that has never been tagged reads back a null handle and version 0.
    EXPECT_EQ(none.dataHdl, nullptr);
    EXPECT_EQ(none.dataVersion, 0);

    // Bytes with a zero inside and none at the end.
    const std::string bytes("{\"issue\":7}\0tail", 16);
    API_ElementUserData data{};
    data.dataVersion = 10;
    data.platformSign = 1;
    data.flags = 0;
    ASSERT_EQ(BMPtrToHandle(bytes.data(), &data.dataHdl, static_cast<GSSize>(bytes.size())),
              NoError);
    UInt32 both = 0;
    // This copies the first four bytes of the record. The expected 0x1000A holds when version 10
    // (0xA) fills the low 16 bits and platform sign 1 fills the high 16 bits on a little-endian
    // layout.
    std::memcpy(&both, &data, sizeof both);
    EXPECT_EQ(both, 0x1000Au);  // version and platform as one 32-bit value
    ASSERT_EQ(
        ACAPI_CallUndoableCommand("tag", [&] { return ACAPI_Element_SetUserData(&head, &data); }),
        NoError);
    // The test's handle is freed right after storing. The reads below still return all 16 bytes,
    // so the element does not depend on this handle.
    BMKillHandle(&data.dataHdl);

    API_ElementUserData read{};
    ASSERT_EQ(ACAPI_Element_GetUserData(&head, &read), NoError);
    EXPECT_EQ(read.dataVersion, 10);
    EXPECT_EQ(read.platformSign, 1);
    EXPECT_EQ(read.flags, 0u);
    ASSERT_NE(read.dataHdl, nullptr);
    EXPECT_EQ(BMGetHandleSize(read.dataHdl), 16);
    // The comparison uses all 16 bytes, so the inner zero and the bytes after it are checked as
    // well.
    EXPECT_EQ(std::string(*read.dataHdl, 16), bytes);
    BMKillHandle(&read.dataHdl);

    // A copy of the element carries the same data; a null handle removes it.
    const GS::Guid copy = Project().CopyElement(APIGuid2GSGuid(guid));
    EXPECT_EQ(Project().FindElement(copy)->userData, bytes);
    // A zero-initialised record with a null handle removes the stored data.
    API_ElementUserData removal{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("untag",
                                        [&] { return ACAPI_Element_SetUserData(&head, &removal); }),
              NoError);
    ASSERT_EQ(ACAPI_Element_GetUserData(&head, &read), NoError);
    EXPECT_EQ(read.dataHdl, nullptr);

    API_Elem_Head unknown{};
    // A freshly generated guid names no element, so the read fails with APIERR_BADID.
    unknown.guid = GSGuid2APIGuid(GS::Guid::Generate());
    EXPECT_EQ(ACAPI_Element_GetUserData(&unknown, &read), APIERR_BADID);
    EXPECT_EQ(BMGetLiveHandleCount(), 0);
}

TEST_F(ElementRecordTest, DeletingAListTellsTheObserversOfEachElement) {
    API_Guid a{};
    API_Guid b{};
    API_Guid c{};
    ASSERT_EQ(Place({0, 0, 0}, &a, part), NoError);
    ASSERT_EQ(Place({1, 0, 0}, &b, part), NoError);
    ASSERT_EQ(Place({2, 0, 0}, &c, part), NoError);
    // Observers with flags 5 go on a and c only; b stays unobserved, with flags 0.
    ASSERT_EQ(ACAPI_Element_AttachObserver(a, 5), NoError);
    ASSERT_EQ(ACAPI_Element_AttachObserver(c, 5), NoError);
    EXPECT_EQ(Project().ObserverFlags(APIGuid2GSGuid(a)), 5u);
    EXPECT_EQ(Project().ObserverFlags(APIGuid2GSGuid(b)), 0u);
    EXPECT_EQ(ACAPI_Element_AttachObserver(GSGuid2APIGuid(GS::Guid::Generate()), 5), APIERR_BADID);
    // The null guid names no element either: refused, nothing observed.
    EXPECT_EQ(ACAPI_Element_AttachObserver(API_Guid{}, 5), APIERR_BADID);
    // Attaching an observer to the null guid left no observer on it.
    EXPECT_FALSE(Project().IsObserved(GS::Guid()));
    // seen is cleared so that only the deletion notifications are compared.
    seen.clear();

    // An unknown guid in the list: nothing is deleted.
    GS::Array<API_Guid> list;
    list.Push(a);
    list.Push(GSGuid2APIGuid(GS::Guid::Generate()));
    // One unknown guid makes the whole delete fail, and a, which comes first in the list,
    // survives.
    EXPECT_EQ(ACAPI_CallUndoableCommand("removing", [&] { return ACAPI_Element_Delete(list); }),
              APIERR_BADID);
    EXPECT_NE(Project().FindElement(APIGuid2GSGuid(a)), nullptr);

    list.Clear();
    list.Push(c);
    list.Push(b);
    list.Push(a);
    vhost::ClearRecorded("undo");
    // The list is deleted in the order c, b, a. Each observed element gives one entry with id 5,
    // in list order, and b gives none.
    ASSERT_EQ(ACAPI_CallUndoableCommand("removing", [&] { return ACAPI_Element_Delete(list); }),
              NoError);
    EXPECT_EQ(seen,
              (Entries{"5 " + APIGuidToString(c).ToUtf8(), "5 " + APIGuidToString(a).ToUtf8()}));
    for (const API_Guid& guid : {a, b, c}) {
        EXPECT_EQ(Project().FindElement(APIGuid2GSGuid(guid)), nullptr);
    }
    EXPECT_EQ(vhost::Recorded("undo"),
              (Entries{"begin removing", "removing: ACAPI_Element_Delete", "end removing: 0"}));
    // An empty list succeeds and deletes nothing.
    EXPECT_EQ(ACAPI_CallUndoableCommand("removing nothing",
                                        [] { return ACAPI_Element_Delete(GS::Array<API_Guid>()); }),
              NoError);
}

TEST_F(ElementRecordTest, SelectionTakesRecordsThatCarryOnlyAGuid) {
    API_Guid object{};
    ASSERT_EQ(Place({0, 0, 0}, &object, part), NoError);
    GS::Array<API_Neig> neigs;
    API_Neig only{};
    // The record carries nothing but the guid. Its neigID stays at zero, and this call still
    // accepts it.
    only.guid = object;
    neigs.Push(only);
    ASSERT_EQ(ACAPI_Selection_Select(neigs, true), NoError);
    EXPECT_EQ(Project().Selection(), (std::vector<GS::Guid>{APIGuid2GSGuid(object)}));
    // The object is not a wall, so this kind is refused with APIERR_BADPARS and the selection
    // keeps its one element.
    neigs[0].neigID = APINeig_FirstElemKind + API_WallID;  // a kind it does not have
    EXPECT_EQ(ACAPI_Selection_Select(neigs, false), APIERR_BADPARS);
    EXPECT_EQ(Project().Selection().size(), 1u);
}

}  // namespace
