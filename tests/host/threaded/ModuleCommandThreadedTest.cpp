/*
 * Checks module commands across threads: calls queued from several worker threads through
 * CallFromEventLoop must each run the handler on the main thread and then reach their completion
 * callback, while selection reads, KeepInMemory and direct module-command calls made off the main
 * thread answer APIERR_NOTMAINTHREAD and leave a debug entry each. The counters are file globals
 * that SetUp resets before each test; the handler counters are atomic, and callbacks is a plain
 * int that only the main loop touches.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ACAPI/APIErrors.hpp"
#include "ACAPI/AddOn.hpp"
#include "ACAPI/Element.hpp"
#include "ACAPI/ModuleCommand.hpp"
#include "GSRoot/detail/ResourceModules.hpp"
#include "Host/detail/HostLog.hpp"
#include "Testing/detail/HostTest.hpp"
#include "Testing/detail/TimeScale.hpp"

namespace {

using namespace std::chrono_literals;

// Atomic because the test must count handler runs on whatever thread they happen.
std::atomic<int> handlerRuns{0};
std::atomic<int> handlerRunsOffMain{0};
// Completed increments it and RunUntil reads it on the main thread; it is compared with 4 × 25 =
// 100.
int callbacks = 0;  // main thread only

GSErrCode CountingHandler(GSHandle, GSPtr, bool) {
    ++handlerRuns;
    if (!vhost::IsMainThread()) ++handlerRunsOffMain;
    return NoError;
}

// The caller threads dispose of a list only when queueing failed, so each list handed over
// successfully is disposed of here, once per completed call.
void Completed(GSHandle params, GSErrCode) {
    ++callbacks;
    ACAPI_ModuleCommand_DisposeParamList(&params);
}

class ModuleCommandThreadedTest : public vhost::testing::HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        vhost::RegisterResourceModule(RSModuleData{"threaded-test", {{32500, 11, 12}}, {}, {}});
        handlerRuns = 0;
        handlerRunsOffMain = 0;
        callbacks = 0;
    }
};

TEST_F(ModuleCommandThreadedTest, CallsQueuedFromOtherThreadsRunOnTheMainLoop) {
    const GSType code = FourCharCode("KX10");
    ASSERT_EQ(ACAPI_ModuleCommand_Register(code, 1), NoError);
    ASSERT_EQ(ACAPI_ModuleCommand_InstallHandler(code, 1, CountingHandler), NoError);
    API_ModulID own;
    ASSERT_EQ(ACAPI_GetOwnIdentity(&own), NoError);

    constexpr int threads = 4;
    constexpr int perThread = 25;
    std::atomic<int> refused{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < threads; ++t) {
        callers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) {
                // If creating or queueing fails, the list is freed at once and counted as refused,
                // and no callback will come for it.
                GSHandle list = nullptr;  // built off the main thread, as a server thread does
                if (ACAPI_ModuleCommand_CreateParamList(&list) != NoError ||
                    ACAPI_ModuleCommand_CallFromEventLoop(&own, code, 1, list, true, Completed) !=
                        NoError) {
                    ++refused;
                    ACAPI_ModuleCommand_DisposeParamList(&list);
                }
            }
        });
    }
    // Waits until all 100 completions ran or the scaled 20-second bound ends; the callers are
    // joined only afterwards, since they may still be queueing.
    EXPECT_TRUE(Loop().RunUntil([&] { return callbacks == threads * perThread; },
                                vhost::testing::Scaled(20s)));
    for (auto& c : callers) c.join();
    EXPECT_EQ(refused.load(), 0);
    // Each queued call ran the handler exactly once, and no run was off the main thread.
    EXPECT_EQ(handlerRuns.load(), threads * perThread);
    EXPECT_EQ(handlerRunsOffMain.load(), 0);
}

TEST_F(ModuleCommandThreadedTest, UiAndModelCallsOffTheMainThreadFailLoudly) {
    GSErrCode selection = NoError;
    GSErrCode keep = NoError;
    GSErrCode call = NoError;
    std::thread other([&] {
        API_SelectionInfo info;
        GS::Array<API_Neig> neigs;
        selection = ACAPI_Selection_Get(&info, &neigs, false, false);
        keep = ACAPI_KeepInMemory(true);
        API_ModulID own;
        ACAPI_GetOwnIdentity(&own);
        call = ACAPI_ModuleCommand_Call(&own, FourCharCode("KX10"), 1, nullptr, nullptr, true);
    });
    other.join();
    EXPECT_EQ(selection, APIERR_NOTMAINTHREAD);
    EXPECT_EQ(keep, APIERR_NOTMAINTHREAD);
    EXPECT_EQ(call, APIERR_NOTMAINTHREAD);
    EXPECT_EQ(vhost::Recorded(vhost::channel::Debug),
              (std::vector<std::string>{"off-main-thread call: ACAPI_Selection_Get",
                                        "off-main-thread call: ACAPI_KeepInMemory",
                                        "off-main-thread call: ACAPI_ModuleCommand_Call"}));
}

}  // namespace
