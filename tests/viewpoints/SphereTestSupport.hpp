#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ACAPI/Undo.hpp"
#include "Host/detail/HostLog.hpp"
#include "Spheres/SphereLib.hpp"
#include "Spheres/SphereTracker.hpp"
#include "ViewpointTestSupport.hpp"

namespace vessik::viewpointstest {

// A fresh host, library service and tracker per test. A model change made outside an undoable
// command fails the test.
class SphereHostTest : public ViewpointHostTest {
protected:
    void SetUp() override {
        ViewpointHostTest::SetUp();
        mirlec::services::SphereLib::ResetForTesting();
        mirlec::services::SphereTracker::ResetForTesting();
        UseGeoLocation(kPi / 2, {0, 0, 0});  // viewpoint and model coordinates the same
    }

    void TearDown() override {
        CheckNoChangeOutsideCommands();
        mirlec::services::SphereTracker::ResetForTesting();
        mirlec::services::SphereLib::ResetForTesting();
        ViewpointHostTest::TearDown();
    }

    // Fails the test when the host saw a model change outside an undoable command.
    static void CheckNoChangeOutsideCommands() {
        for (const std::string& entry : vhost::Recorded(vhost::channel::Debug)) {
            EXPECT_EQ(entry.find("model change outside an undoable command"), std::string::npos)
                << entry;
        }
    }

    // The names of the undoable commands run so far.
    std::vector<std::string> CommandNames() {
        std::vector<std::string> names;
        for (const auto& command : Project().Undo().Commands()) names.push_back(command.name);
        return names;
    }

    // The user data bytes the element carries.
    std::string UserDataOf(const GS::Guid& guid) {
        const vhost::Element* element = Project().FindElement(guid);
        return element != nullptr ? element->userData : std::string();
    }

    // Runs the work inside an undoable command, as the add-on's callers do.
    template <typename Work>
    void InCommand(const char* name, Work&& work) {
        ACAPI_CallUndoableCommand(name, [&]() -> GSErrCode {
            work();
            return NoError;
        });
    }
};

}  // namespace vessik::viewpointstest
