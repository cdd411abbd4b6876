/*
 * Checks that browser and dialog calls made from a worker thread are refused. The script call
 * returns false, no script is recorded, the dialog is not shown, and each refused call leaves one
 * debug message that names its method.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "DG/Browser.hpp"
#include "DG/ModelessDialog.hpp"
#include "DG/detail/HostUi.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/HostLog.hpp"
#include "Testing/detail/HostTest.hpp"

namespace {

using ::testing::ElementsAre;

class UiThreadTest : public vhost::testing::HostTest {};

TEST_F(UiThreadTest, UiCallsOffTheMainThreadFailLoudlyAndChangeNothing) {
    RSModuleData data;
    data.name = "host-ui-thread-test";
    data.dialogs = {{1, "Edit Issue", 100, 100, {{"browser", 0, 0, 96, 96, ""}}}};
    const GSResModule module = vhost::RegisterResourceModule(data);
    DG::ModelessDialog dialog(module, 1, module);
    DG::Browser browser(dialog, 1);
    // Cleared after setup, so the recorded channels hold only what the worker's two calls leave.
    vhost::ClearAllRecorded();

    // Starts true, so only the call's own false answer can make the first check pass.
    bool ran = true;
    std::thread worker([&] {
        ran = browser.ExecuteJS("updateImage({});");
        dialog.Show(0);
    });
    worker.join();

    EXPECT_FALSE(ran);
    EXPECT_TRUE(browser.GetRecord().scripts.empty());
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_THAT(vhost::Recorded(vhost::channel::Debug),
                ElementsAre("off-main-thread call: DG::BrowserBase::ExecuteJS",
                            "off-main-thread call: DG::ModelessBase::Show"));
}

}  // namespace
