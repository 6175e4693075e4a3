// The GUI poller on a scheduler whose callbacks the test serves: the request
// rules of one period, the thread's start and its prompt end, the
// properties, an unbound callback, and the factory's metadata.
#include "hostio/guipoll/gui_poll.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "framework/connect/behaviour_binding.h"
#include "framework/protocol/device_protocols.h"
#include "framework/protocol/loom_control_protocol.h"
#include "gui_thread_probe.h"
#include "hostio/guipoll/gui_poll_factory.h"
#include "tests/support/fake_scheduler.h"
#include "tests/support/process_clock.h"

namespace {

using guipoll_test::awaitGuiThreadAsleep;
using guipoll_test::GuiThread;
using guipoll_test::guiThreadState;
using zrk_test::FakeScheduler;

// The window's side of the callback.
struct Window {
    Window() { loom::bindBehaviour<&Window::guiCallback>(port.connector.gui_callback, this); }
    void guiCallback() { ++calls; }
    ZRK_TQB2_Tessel_Z44_UVO_NMS::GUIPollCallback_45 port;
    int calls = 0;
};

// A poller that never wakes by itself once it has raised its first requests.
constexpr const char* kForever = "1000000000";

struct Poller {
    // Built with the one property `key`.
    Poller(const std::string& key, const std::string& value, bool withWindow = true)
        : poll(std::make_unique<GUIPoll>("top:idler", FakeScheduler::context(), loom::Params{{key, value}})) {
        control.connectTo(poll->findPort("$control"));
        if (withWindow) poll->findPort("gui_callback")->connectTo(&window.port);
    }
    void idle() { control.connector.idle(); }

    FakeScheduler scheduler;
    Window window;
    std::unique_ptr<GUIPoll> poll;
    loom::LOOMControlProtocol control;
};

// Starts the thread and waits until it has raised both requests of its first
// period and sleeps.
void startAndAwaitFirstPeriod(Poller& poller) {
    poller.control.connector.init();
    ASSERT_TRUE(awaitGuiThreadAsleep());
}

TEST(GUIPoll, IdleServesThePeriodsRequestOnceAndTheSignalStillCalls) {
    Poller poller("delay_ms", kForever);
    startAndAwaitFirstPeriod(poller);
    poller.idle();
    poller.idle();
    EXPECT_EQ(poller.window.calls, 1);
    poller.scheduler.serveCallbacks();
    EXPECT_EQ(poller.window.calls, 2);
    poller.idle();
    EXPECT_EQ(poller.window.calls, 2);
}

TEST(GUIPoll, ACallThroughTheSignalWithdrawsTheIdleRequestOfItsPeriod) {
    Poller poller("delay_ms", kForever);
    startAndAwaitFirstPeriod(poller);
    poller.scheduler.serveCallbacks();
    EXPECT_EQ(poller.window.calls, 1);
    poller.idle();
    EXPECT_EQ(poller.window.calls, 1);
}

// The wait of a huge period ends as soon as the poller is stopped, either way.
TEST(GUIPoll, TerminateAndDestructionEndTheThreadAtOnce) {
    const std::pair<const char*, std::function<void(Poller&)>> stops[] = {
        {"terminate", [](Poller& p) { p.control.connector.terminate(); }},
        {"destruction", [](Poller& p) { p.poll.reset(); }},
    };
    for (const auto& [how, stop] : stops) {
        SCOPED_TRACE(how);
        Poller poller("delay_ms", kForever);
        startAndAwaitFirstPeriod(poller);
        zrk_test::ProcessClock clock;
        stop(poller);
        // The period is eleven days: a stop that waited any of it is seen.
        EXPECT_LT(clock.seconds(), 10.0);
        // Joined, the thread may still be listed while the kernel reaps it.
        EXPECT_TRUE(awaitGuiThread(GuiThread::absent));
    }
}

TEST(GUIPoll, WithoutGuiNoThreadStartsAndNothingIsCalled) {
    Poller poller("has_gui", "false");
    poller.control.connector.init();
    EXPECT_EQ(guiThreadState(), GuiThread::absent);
    poller.idle();
    poller.scheduler.serveCallbacks();
    poller.control.connector.terminate();
    EXPECT_EQ(poller.window.calls, 0);
}

TEST(GUIPoll, AnUnboundCallbackDoesNothing) {
    Poller poller("delay_ms", kForever, false);
    startAndAwaitFirstPeriod(poller);
    testing::internal::CaptureStderr();
    poller.scheduler.serveCallbacks();
    poller.idle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(GUIPoll, PropertiesAreReadAsNumbersAndBooleans) {
    struct Case {
        loom::Params properties;
        uint32_t delayMs;
        bool hasGui;
    };
    const Case cases[] = {
        {{}, 50, true},
        {{{"delay_ms", "20"}, {"has_gui", "0"}}, 20, false},
        {{{"delay_ms", "0x100000032"}}, 50, true},
        {{{"delay_ms", "010"}, {"has_gui", "FALSE"}}, 8, false},
        {{{"delay_ms", "true"}, {"has_gui", "yes"}}, 1, true},
    };
    FakeScheduler scheduler;
    for (const Case& c : cases) {
        GUIPoll poll("top:idler", FakeScheduler::context(), c.properties);
        EXPECT_EQ(poll.delayMs(), c.delayMs);
        EXPECT_EQ(poll.hasGui(), c.hasGui);
    }
}

TEST(GUIPollFactory, OneEntryPublishingDelayMsWithHasGuiBeyondTheCount) {
    FakeScheduler scheduler;
    loom::ComponentFactory* factory = makeGUIPollFactory();
    ASSERT_EQ(factory->getNumberOfEntries(), 1u);
    const loom::ComponentInstanceInfo& entry = *factory->getEntry(0);
    EXPECT_EQ(entry.instancePath, "");
    EXPECT_STREQ(entry.targetInfo->targetName, "GUIPoll");
    EXPECT_STREQ(entry.targetInfo->version, "11.22.38");
    EXPECT_STREQ(entry.targetInfo->description,
                 "Loom Composer component that encapsulates GUI polling support.");
    EXPECT_STREQ(entry.targetInfo->classification, "Target");
    EXPECT_EQ(entry.targetInfo->parameterCount, 1u);
    ASSERT_EQ(entry.parameterCount, 1u);

    const quorix::QEDIParameterInfo_t& delay = entry.parameterInfos[0];
    EXPECT_EQ(delay.id, 1u);
    EXPECT_STREQ(delay.name, "delay_ms");
    EXPECT_EQ(delay.dataType, quorix::QEDI_PARAM_INT);
    EXPECT_STREQ(delay.description, "GUI update period in ms");
    EXPECT_EQ(delay.minValue, 0);
    EXPECT_EQ(delay.maxValue, 4294967295);
    EXPECT_EQ(delay.defaultValue, 50);

    const quorix::QEDIParameterInfo_t& hasGui = entry.parameterInfos[1];
    EXPECT_EQ(hasGui.id, 2u);
    EXPECT_STREQ(hasGui.name, "has_gui");
    EXPECT_EQ(hasGui.dataType, quorix::QEDI_PARAM_BOOL);
    EXPECT_STREQ(hasGui.description, "GUI is enabled");
    EXPECT_EQ(hasGui.minValue, 0);
    EXPECT_EQ(hasGui.maxValue, 1);
    EXPECT_EQ(hasGui.defaultValue, 1);

    std::unique_ptr<loom::ComponentBase> poll(
        factory->instantiate("top.panel:idler", FakeScheduler::context(), {{"delay_ms", "7"}}));
    factory->release();
    auto* typed = dynamic_cast<GUIPoll*>(poll.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->delayMs(), 7u);
    EXPECT_NE(poll->lookupPort("gui_callback"), nullptr);
}

}  // namespace
