// The view writes and model changes of the restore and marker calls refuse other threads: an
// error code and a debug entry, nothing changed.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/Attribute.hpp"
#include "ACAPI/ElementRecord.hpp"
#include "ACAPI/Undo.hpp"
#include "ACAPI/UserInput.hpp"
#include "ACAPI/View3D.hpp"
#include "Host/detail/HostLog.hpp"
#include "Host/detail/Model.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using ModelChangeThreadedTest = vhost::testing::HostTest;

TEST_F(ModelChangeThreadedTest, ViewWritesAndModelChangesOffTheMainThreadFailLoudly) {
    vhost::Model& model = TheHost().GetModel();
    // One point is queued beforehand, so a pending count of 1 at the end shows the refused
    // GetPoint consumed nothing.
    model.GetPointInput().Queue({1, 2, 3});
    // The frame is taken before the calls, so its origin can be compared with the one left
    // afterwards.
    const vhost::ViewFrame before = model.Get3DWindow().GetViewFrame();
    std::vector<GSErrCode> answers;
    bool commandRan = false;
    // The five calls run in order on one thread; answers is read only after join, so it needs no
    // lock.
    std::thread other([&] {
        API_3DProjectionInfo proj{};
        proj.isPersp = true;
        proj.persp.pos = {5, 5};
        proj.persp.viewCone = 40;
        answers.push_back(ACAPI_View_Change3DProjectionSets(&proj));
        API_3DCutPlanesInfo cut{};
        cut.isCutPlanes = true;
        answers.push_back(ACAPI_View_Change3DCuttingPlanes(&cut));
        // The command's body must never run: commandRan staying false shows the refusal came
        // before it.
        answers.push_back(ACAPI_CallUndoableCommand("creating clashpinpoint", [&] {
            commandRan = true;
            return NoError;
        }));
        API_Element element{};
        element.header.type.typeID = API_ObjectID;
        answers.push_back(ACAPI_Element_Create(&element, nullptr));
        API_GetPointType point{};
        answers.push_back(ACAPI_UserInput_GetPoint(&point));
    });
    other.join();
    // All five answers must be APIERR_NOTMAINTHREAD, in the same order as the debug entries below.
    EXPECT_EQ(answers, std::vector<GSErrCode>(5, APIERR_NOTMAINTHREAD));
    EXPECT_FALSE(commandRan);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (std::vector<std::string>{"off-main-thread call: ACAPI_View_Change3DProjectionSets",
                                        "off-main-thread call: ACAPI_View_Change3DCuttingPlanes",
                                        "off-main-thread call: ACAPI_CallUndoableCommand",
                                        "off-main-thread call: ACAPI_Element_Create",
                                        "off-main-thread call: ACAPI_UserInput_GetPoint"}));
    // Nothing changed: the same view origin, cut planes still off, the queued point still pending
    // and no command in the undo history.
    EXPECT_EQ(model.Get3DWindow().GetViewFrame().origin.x, before.origin.x);
    EXPECT_FALSE(model.Get3DWindow().GetCutPlanesOn());
    EXPECT_EQ(model.GetPointInput().Pending(), 1u);
    EXPECT_TRUE(model.Undo().Commands().empty());
}

}  // namespace
