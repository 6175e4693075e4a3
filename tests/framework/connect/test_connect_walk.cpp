// A broadcast whose behaviours change the bindings of the connectors it is
// walking: each bound behaviour is called if it was bound when the call
// began and was not unbound (or its connector gone) before its turn; one
// bound during the call waits for the next call. The same for peer nets and
// directed connectors.
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "connect_fixture.h"
#include "framework/connect/behaviour_binding.h"

namespace connect_test {
namespace {

using Strings = std::vector<std::string>;
using Typed = loom::ConcreteConnectorBaseN<void(unsigned int)>;

// A behaviour that runs `onFirstCall`, once, during the next call it receives.
struct Actor {
    std::string name;
    Strings* log;
    std::function<void()> onFirstCall = {};

    void take(unsigned int) {
        log->push_back(name);
        if (onFirstCall) std::exchange(onFirstCall, nullptr)();
    }
};

enum class Kind { kPeer, kDirected };

// Behaviours a, b and c, each bound to its own connector, and a caller
// linked to each of the three, which reaches them in that order.
class Net {
public:
    Net(Kind kind, Strings& log) : kind_(kind), log_(log), caller_(make()) {
        for (std::size_t i = 0; i < 3; ++i) {
            actors_[i] = std::make_unique<Actor>(Actor{std::string(1, static_cast<char>('a' + i)), &log});
            connectors_[i] = make();
            connectors_[i]->addBehaviourBinding(binding(*actors_[i]));
            EXPECT_TRUE(caller_->connect(connectors_[i].get()));
        }
    }

    Actor& actor(std::size_t i) { return *actors_[i]; }
    void unbind(std::size_t i) { connectors_[i]->removeBehaviourBinding(binding(*actors_[i])); }
    void bindExtraBeside(std::size_t i) { connectors_[i]->addBehaviourBinding(binding(extra_)); }
    // The connector and its behaviour go, as a port and its component would.
    void remove(std::size_t i) {
        connectors_[i].reset();
        actors_[i].reset();
    }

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
    Strings& log_;
    Actor extra_{"x", &log_};
    std::unique_ptr<Typed> caller_;
    std::unique_ptr<Actor> actors_[3];
    std::unique_ptr<Typed> connectors_[3];
};

enum class Change { kUnbind, kBindXBeside, kRemove };

struct WalkCase {
    const char* what;
    std::size_t actor;  // whose call changes the net
    Change change;
    std::size_t target;
    Strings first;  // the call during which the change happens
    Strings next;
};

const WalkCase kCases[] = {
    {"a unbinds c before its turn", 0, Change::kUnbind, 2, {"a", "b"}, {"a", "b"}},
    {"b unbinds a after its turn", 1, Change::kUnbind, 0, {"a", "b", "c"}, {"b", "c"}},
    {"a unbinds itself", 0, Change::kUnbind, 0, {"a", "b", "c"}, {"b", "c"}},
    {"a binds x beside itself", 0, Change::kBindXBeside, 0, {"a", "b", "c"}, {"a", "x", "b", "c"}},
    {"a removes c's connector before its turn", 0, Change::kRemove, 2, {"a", "b"}, {"a", "b"}},
    {"b removes its own connector", 1, Change::kRemove, 1, {"a", "b", "c"}, {"a", "c"}},
    {"c removes a's connector", 2, Change::kRemove, 0, {"a", "b", "c"}, {"b", "c"}},
};

void apply(Net& net, Change change, std::size_t target) {
    switch (change) {
        case Change::kUnbind:
            return net.unbind(target);
        case Change::kBindXBeside:
            return net.bindExtraBeside(target);
        case Change::kRemove:
            return net.remove(target);
    }
}

TEST(BroadcastWalk, ChangesDuringACallFollowTheRule) {
    for (const Kind kind : {Kind::kPeer, Kind::kDirected}) {
        for (const WalkCase& c : kCases) {
            SCOPED_TRACE(std::string(kind == Kind::kPeer ? "peer: " : "directed: ") + c.what);
            Strings log;
            Net net(kind, log);
            ASSERT_EQ(net.call(), (Strings{"a", "b", "c"}));
            net.actor(c.actor).onFirstCall = [&net, &c] { apply(net, c.change, c.target); };
            EXPECT_EQ(net.call(), c.first);
            EXPECT_EQ(net.call(), c.next);
        }
    }
}

// A caller that goes through one connector holding several behaviours: the
// connector goes during the call, its behaviours with it.
TEST(BroadcastWalk, ACallOutlivesTheConnectorItGoesThrough) {
    Strings log;
    Actor a{"a", &log}, b{"b", &log};
    Slave caller;
    auto through = std::make_unique<Slave>();
    loom::bindBehaviour<&Actor::take>(*through, &a);
    loom::bindBehaviour<&Actor::take>(*through, &b);
    ASSERT_TRUE(caller.bindTo(through.get()));
    caller(1);
    log.clear();
    a.onFirstCall = [&through] { through.reset(); };
    caller(1);
    EXPECT_EQ(log, (Strings{"a"}));
}

}  // namespace
}  // namespace connect_test
