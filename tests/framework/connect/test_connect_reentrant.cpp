// Broadcasts whose behaviours change the net while the call runs: a
// behaviour unbound during the call is not called after its unbinding, one
// bound during it waits for the next call, and every other behaviour bound
// when the call began is called once, in order. The same for peer nets and
// directed connectors. Run under AddressSanitizer or valgrind, these also
// show that no call reads a list or a connector that the change freed.
#include <ucontext.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "connect_fixture.h"
#include "framework/connect/behaviour_binding.h"

namespace connect_test {
namespace {

using Strings = std::vector<std::string>;
using Typed = loom::ConcreteConnectorBaseN<void(unsigned int)>;

// A behaviour that logs its name and runs `onFirstCall` during the first
// call it receives after it was set.
struct Actor {
    std::string name;
    Strings* log;
    std::function<void()> onFirstCall = {};

    void take(unsigned int) {
        log->push_back(name);
        if (onFirstCall) std::exchange(onFirstCall, nullptr)();
    }
    void takeWithId(loom::CallId, unsigned int value) { take(value); }
};

enum class Kind { kPeer, kDirected };

// A caller with no behaviour of its own linked to three connectors, each
// with one behaviour: the caller reaches them in that order.
class Net {
public:
    Net(Kind kind, const std::array<const char*, 3>& bound) : kind_(kind), caller_(make()) {
        for (size_t i = 0; i < bound.size(); ++i) {
            connectors_[i] = make();
            connectors_[i]->addBehaviourBinding(binding(actor(bound[i])));
            EXPECT_TRUE(caller_->connect(connectors_[i].get()));
        }
    }

    // The behaviour called `name`, made on first use; one object whatever
    // the connectors it is bound to.
    Actor& actor(const std::string& name) {
        std::unique_ptr<Actor>& actor = actors_[name];
        if (!actor) actor = std::make_unique<Actor>(Actor{name, &log_});
        return *actor;
    }
    Typed* caller() { return caller_.get(); }
    void bind(size_t i, const std::string& name) {
        connectors_[i]->addBehaviourBinding(binding(actor(name)));
    }
    void unbind(size_t i, const std::string& name) {
        connectors_[i]->removeBehaviourBinding(binding(actor(name)));
    }
    // The connector goes, and its behaviour with it, as a port and its
    // component would.
    void destroy(size_t i, const std::string& name) {
        connectors_[i].reset();
        actors_.erase(name);
    }
    void destroyCaller() { caller_.reset(); }

    const Strings& log() const { return log_; }
    Strings call() {
        log_.clear();
        (*caller_)(1);
        return log_;
    }

private:
    std::unique_ptr<Typed> make() const {
        if (kind_ == Kind::kPeer) return std::make_unique<Peer>();
        return std::make_unique<Slave>();
    }
    static loom::Binding binding(Actor& actor) { return Typed::binding<&Actor::take>(&actor); }

    Kind kind_;
    Strings log_;
    std::map<std::string, std::unique_ptr<Actor>> actors_;
    std::unique_ptr<Typed> caller_;
    std::unique_ptr<Typed> connectors_[3];
};

enum class Change { kUnbind, kBind, kUnbindAndCallAgain, kDestroy, kDestroyCaller };

struct ReentrantCase {
    const char* what;
    std::array<const char*, 3> bound;  // the behaviour of each connector
    const char* actor;                 // whose first call changes the net
    Change change;
    size_t connector;       // the connector it changes
    const char* behaviour;  // the behaviour it binds or unbinds there
    Strings during;         // the call during which the change happens
    Strings after;          // the next call, when the caller is left
};

const std::array<const char*, 3> kABC = {"a", "b", "c"};
const std::array<const char*, 3> kXXC = {"x", "x", "c"};

const ReentrantCase kCases[] = {
    {"a unbinds itself", kABC, "a", Change::kUnbind, 0, "a", {"a", "b", "c"}, {"b", "c"}},
    {"a unbinds c, a later one", kABC, "a", Change::kUnbind, 2, "c", {"a", "b"}, {"a", "b"}},
    {"c unbinds a, an earlier one", kABC, "c", Change::kUnbind, 0, "a", {"a", "b", "c"}, {"b", "c"}},
    {"a binds x beside b", kABC, "a", Change::kBind, 1, "x", {"a", "b", "c"}, {"a", "b", "x", "c"}},
    {"a unbinds b and calls again",
     kABC,
     "a",
     Change::kUnbindAndCallAgain,
     1,
     "b",
     {"a", "a", "c", "c"},
     {"a", "c"}},
    {"a destroys c's connector", kABC, "a", Change::kDestroy, 2, "c", {"a", "b"}, {"a", "b"}},
    {"b destroys its own connector", kABC, "b", Change::kDestroy, 1, "b", {"a", "b", "c"}, {"a", "c"}},
    {"c destroys a's connector", kABC, "c", Change::kDestroy, 0, "a", {"a", "b", "c"}, {"b", "c"}},
    {"a destroys the caller", kABC, "a", Change::kDestroyCaller, 0, "", {"a", "b", "c"}, {}},
    // One object and member bound on two connectors: two bindings, each
    // removed on its own.
    {"x, bound twice, unbinds its first", kXXC, "x", Change::kUnbind, 0, "x", {"x", "x", "c"}, {"x", "c"}},
    {"x, bound twice, unbinds its second", kXXC, "x", Change::kUnbind, 1, "x", {"x", "c"}, {"x", "c"}},
};

void apply(Net& net, const ReentrantCase& c) {
    switch (c.change) {
        case Change::kUnbind:
            return net.unbind(c.connector, c.behaviour);
        case Change::kBind:
            return net.bind(c.connector, c.behaviour);
        case Change::kUnbindAndCallAgain:
            net.unbind(c.connector, c.behaviour);
            return (*net.caller())(1);
        case Change::kDestroy:
            return net.destroy(c.connector, c.behaviour);
        case Change::kDestroyCaller:
            return net.destroyCaller();
    }
}

TEST(ReentrantBroadcast, ChangesDuringACallTakeEffectAtTheirPlace) {
    for (const Kind kind : {Kind::kPeer, Kind::kDirected}) {
        for (const ReentrantCase& c : kCases) {
            SCOPED_TRACE(std::string(kind == Kind::kPeer ? "peer: " : "directed: ") + c.what);
            Net net(kind, c.bound);
            ASSERT_EQ(net.call(), (Strings{c.bound.begin(), c.bound.end()}));
            net.actor(c.actor).onFirstCall = [&net, &c] { apply(net, c); };
            EXPECT_EQ(net.call(), c.during);
            if (net.caller() != nullptr) {
                EXPECT_EQ(net.call(), c.after);
            }
        }
    }
}

// Two bindings of one connector unbound in turn: the first removal moves
// the second down a slot, and the second removal must still find it.
TEST(ReentrantBroadcast, UnbindingInTurnFollowsTheMovedSlots) {
    for (const Kind kind : {Kind::kPeer, Kind::kDirected}) {
        SCOPED_TRACE(kind == Kind::kPeer ? "peer" : "directed");
        Net net(kind, kABC);
        net.bind(1, "y");
        ASSERT_EQ(net.call(), (Strings{"a", "b", "y", "c"}));
        net.actor("a").onFirstCall = [&net] {
            net.unbind(1, "b");
            net.unbind(1, "y");
        };
        EXPECT_EQ(net.call(), (Strings{"a", "c"}));
        EXPECT_EQ(net.call(), (Strings{"a", "c"}));
    }
}

// The call-id behaviours and then the normal ones, walked as one list.
TEST(ReentrantBroadcast, CallIdBehavioursAndNormalOnesShareTheWalk) {
    Strings log;
    Actor i{"i", &log}, b{"b", &log}, c{"c", &log};
    Peer caller, p, q;
    caller.addCallIdBindingNotify(Peer::callIdBinding<&Actor::takeWithId>(&i));
    loom::bindBehaviour<&Actor::take>(p, &b);
    loom::bindBehaviour<&Actor::take>(q, &c);
    ASSERT_TRUE(caller.connect(&p));
    ASSERT_TRUE(caller.connect(&q));
    i.onFirstCall = [&] { q.removeBehaviourBinding(Peer::binding<&Actor::take>(&c)); };
    EXPECT_EQ(calls(caller, log), (Strings{"i", "b"}));
    EXPECT_EQ(calls(caller, log), (Strings{"i", "b"}));
}

// A directed caller whose list is the one connector it follows: that
// connector goes during the call, its behaviours with it.
TEST(ReentrantBroadcast, ACallOutlivesTheConnectorItGoesThrough) {
    Strings log;
    Actor a{"a", &log}, b{"b", &log};
    Slave caller;
    auto through = std::make_unique<Slave>();
    loom::bindBehaviour<&Actor::take>(*through, &a);
    loom::bindBehaviour<&Actor::take>(*through, &b);
    ASSERT_TRUE(caller.bindTo(through.get()));
    ASSERT_EQ(calls(caller, log), (Strings{"a", "b"}));
    a.onFirstCall = [&through] { through.reset(); };
    EXPECT_EQ(calls(caller, log), (Strings{"a"}));
}

// A connector's defaults, walked while nothing else is bound, and the
// connector going during that walk.
TEST(ReentrantBroadcast, DefaultsWalkOutlivesTheirConnector) {
    Strings log;
    Actor d{"d", &log}, e{"e", &log};
    auto connector = std::make_unique<Slave>();
    connector->addDefaultBinding(Slave::binding<&Actor::take>(&d));
    connector->addDefaultBinding(Slave::binding<&Actor::take>(&e));
    ASSERT_EQ(calls(*connector, log), (Strings{"d", "e"}));
    d.onFirstCall = [&connector] { connector.reset(); };
    log.clear();
    (*connector)(1);
    EXPECT_EQ(log, (Strings{"d"}));
}

// A defaults walk during which another connector gains a binding goes on
// with the rest of the defaults.
TEST(ReentrantBroadcast, DefaultsWalkGoesOnAfterAnotherConnectorChanges) {
    Strings log;
    Actor d{"d", &log}, e{"e", &log}, r{"r", &log};
    Slave connector, other;
    connector.addDefaultBinding(Slave::binding<&Actor::take>(&d));
    connector.addDefaultBinding(Slave::binding<&Actor::take>(&e));
    d.onFirstCall = [&] { loom::bindBehaviour<&Actor::take>(other, &r); };
    EXPECT_EQ(calls(connector, log), (Strings{"d", "e"}));
}

// A call run as in a thread of its own (a coroutine): a behaviour may
// suspend it, as one that waits, and resume() goes on with it.
class CallInFlight {
public:
    explicit CallInFlight(Typed& caller) : caller_(caller), stack_(1 << 16) {
        getcontext(&self_);
        self_.uc_stack = {stack_.data(), 0, stack_.size()};
        self_.uc_link = &back_;
        makecontext(&self_, &CallInFlight::run, 0);
    }
    // Runs the call until a behaviour suspends it or it ends.
    void resume() {
        current_ = this;
        swapcontext(&back_, &self_);
    }
    // From a behaviour of the call running: back to where it was resumed.
    static void suspend() {
        CallInFlight* call = current_;
        swapcontext(&call->self_, &call->back_);
    }

private:
    static void run() { current_->caller_(1); }

    Typed& caller_;
    std::vector<char> stack_;
    ucontext_t self_{}, back_{};
    static inline CallInFlight* current_ = nullptr;
};

// A caller calls while any walk of it is in flight: a nested one that ends
// first, or two of two threads that end in the order they began.
TEST(ReentrantBroadcast, ACallerCallsWhileAnyOfItsWalksIsInFlight) {
    for (const Kind kind : {Kind::kPeer, Kind::kDirected}) {
        SCOPED_TRACE(kind == Kind::kPeer ? "peer" : "directed");
        Net nested(kind, {"a", "b", "c"});
        Typed& caller = *nested.caller();
        nested.actor("a").onFirstCall = [&caller] {
            caller(1);
            EXPECT_TRUE(caller.isCalling()) << "the outer walk is in flight";
        };
        caller(1);
        EXPECT_FALSE(caller.isCalling());

        Net threads(kind, {"a", "b", "c"});
        Typed& both = *threads.caller();
        CallInFlight first(both), second(both);
        for (CallInFlight* call : {&first, &second}) {
            threads.actor("a").onFirstCall = &CallInFlight::suspend;
            call->resume();
        }
        first.resume();
        EXPECT_TRUE(both.isCalling()) << "the second walk is in flight";
        second.resume();
        EXPECT_FALSE(both.isCalling());
        EXPECT_EQ(threads.log(), (Strings{"a", "a", "b", "c", "b", "c"}));
    }
}

}  // namespace
}  // namespace connect_test
