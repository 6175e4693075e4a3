// The controller's idle notifications reach every component of the tree
// that implements "idle" once each, whether its parent passes control calls
// on (the hand-written and generated bases) or not.
#include "rvx/framework/rvx_idle_notifier.h"

#include "framework/component/component.h"
#include "framework/component/component_with_ports.h"
#include "framework/component/loom_composer_component.h"
#include "framework/connect/behaviour_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Counts the "idle" calls arriving at its own control port. Its base passes control calls on to
// children, so a child may be reached through its parent as well as directly, and the count shows
// whether both happened.
class IdleCounter : public loom::Component {
public:
    explicit IdleCounter(const std::string& name) : loom::Component(name, nullptr) {
        loom::bindBehaviour<&IdleCounter::idle>(controlPort().connector.idle, this);
    }
    int calls = 0;

private:
    void idle() { ++calls; }
};

// A parent whose "$control" counts "idle" and passes nothing on.
class IsolatingParent : public loom::ComponentWithPorts {
public:
    // Publishes a control protocol of its own in place of a base's forwarding one. A call to
    // "idle" ends in the counter, so components below can be reached only if the notifier goes to
    // them itself.
    IsolatingParent() : loom::ComponentWithPorts("isolating") {
        loom::bindBehaviour<&IsolatingParent::idle>(control_.connector.idle, this);
        publishSlavePort("$control", &control_);
    }
    int calls = 0;

private:
    void idle() { ++calls; }
    loom::LOOMControlProtocol control_;
};

// The same counter on the generated base, so that forwarding by that base is covered too.
class GeneratedCounter : public LoomComposerComponent {
public:
    explicit GeneratedCounter(const char* name) : LoomComposerComponent(name, nullptr, {}, nullptr) {
        loom::bindBehaviour<&GeneratedCounter::idle>(controlPort().connector.idle, this);
    }
    int calls = 0;

private:
    void idle() { ++calls; }
};

// Only the callback list and process_idle() do anything; the other methods are stubs that satisfy
// the interface.
class IdleRecordingController : public rvx::rvx_simcontrol_if {
public:
    loom::v1_scheduler::SchedulerInterfaceForComponents* get_scheduler_mapping() override { return nullptr; }
    rvx::rvx_report_handler_if* get_report_handler() override { return nullptr; }
    void run() override {}
    void stop() override {}
    bool status() override { return true; }
    void stop_acknowledge(loom::v1_scheduler::SchedulerRunnable*) override {}
    void notify_debuggable_all() override {}
    void signal_stop_wait() override {}
    void process_idle() override {
        // Iterates over the list itself, so a callback must not add or remove callbacks from
        // within notify_idle().
        for (rvx::rvx_simcallback_if* callback : callbacks) callback->notify_idle();
    }
    void shutdown() override {}
    void add_callback(rvx::rvx_simcallback_if* callback) override { callbacks.push_back(callback); }
    void remove_callback(rvx::rvx_simcallback_if* callback) override {
        // Removes every entry equal to the callback; an unregistered one leaves the list as it
        // was.
        callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
    }

    std::vector<rvx::rvx_simcallback_if*> callbacks;
};

// top (hand-written) -> a -> a1; top -> isolating -> composer (generated) ->
// c1 and isolating -> g1 -> g11; top -> quiet (implements nothing). The
// parents own their children.
struct IdleTree {
    // The components already exist through the member initializers; this only links them. Each
    // must be given to a parent, because the destructor deletes nothing but the top.
    IdleTree() {
        top->addChildComponent(a);
        a->addChildComponent(a1);
        top->addChildComponent(isolating);
        isolating->addChildComponent(composer);
        composer->addChildComponent(c1);
        isolating->addChildComponent(g1);
        g1->addChildComponent(g11);
        // Left out of calls() since it has no counter; it is there so that the notifier meets a
        // component without an "idle" behaviour.
        top->addChildComponent(new loom::Component("top:quiet", nullptr));
    }
    ~IdleTree() { delete top; }
    // Eight counts in tree order, compared with a vector of eight equal values.
    std::vector<int> calls() const {
        return {top->calls,      a->calls,  a1->calls, isolating->calls,
                composer->calls, c1->calls, g1->calls, g11->calls};
    }

    IdleCounter* top = new IdleCounter("top");
    IdleCounter* a = new IdleCounter("top:a");
    IdleCounter* a1 = new IdleCounter("top.a:a1");
    IsolatingParent* isolating = new IsolatingParent;
    GeneratedCounter* composer = new GeneratedCounter("top.isolating:composer");
    IdleCounter* c1 = new IdleCounter("top.isolating.composer:c1");
    IdleCounter* g1 = new IdleCounter("top.isolating:g1");
    IdleCounter* g11 = new IdleCounter("top.isolating.g1:g11");
};

TEST(RvxIdleNotifier, EachNotificationCallsEveryImplementingComponentOnce) {
    IdleTree tree;
    IdleRecordingController controller;
    {
        // Registers itself with the controller on construction and unregisters at the end of this
        // scope, while the controller and the tree are both still alive.
        rvx::rvx_idle_notifier notifier(controller, *tree.top);
        ASSERT_EQ(controller.callbacks.size(), 1u);
        controller.process_idle();
        // Exactly one each: a 2 at a1 would mean it was called both through its parent and
        // directly, a 0 at c1 that the walk ended at the isolating parent.
        EXPECT_EQ(tree.calls(), std::vector<int>(8, 1));
        controller.process_idle();
        EXPECT_EQ(tree.calls(), std::vector<int>(8, 2));
    }
    EXPECT_TRUE(controller.callbacks.empty());
    controller.process_idle();
    // The counts stay at 2, as no callback is left to pass the third notification on.
    EXPECT_EQ(tree.calls(), std::vector<int>(8, 2));
}

TEST(RvxIdleNotifier, ATopThatPassesNothingOnIsCalledAndSoAreItsChildren) {
    // Here the component handed to the notifier is itself the one that forwards nothing, so its
    // child depends on the notifier alone.
    IsolatingParent top;
    // On the heap because the parent owns and deletes it.
    auto* child = new IdleCounter("isolating:child");
    top.addChildComponent(child);
    IdleRecordingController controller;
    // Declared last and so destroyed first, while the controller it unregisters from still exists.
    rvx::rvx_idle_notifier notifier(controller, top);
    controller.process_idle();
    EXPECT_EQ(top.calls, 1);
    EXPECT_EQ(child->calls, 1);
}

}  // namespace
