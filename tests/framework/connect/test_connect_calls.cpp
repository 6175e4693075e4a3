// Calls through typed connectors: the strategies, call ids, argument copies,
// adapters, member bindings and the undefined-behaviour report.
#include <stdexcept>
#include <utility>

#include "connect_fixture.h"
#include "framework/connect/behaviour_binding.h"

namespace connect_test {
namespace {

using Strings = std::vector<std::string>;
using IntSlave = loom::SlaveConnector<int(int)>;

// Binding target whose log entry tells which form ran and for which object: value 5 logs "n5"
// through give and "i5" through giveWithId. The returned number is the value itself, so the result
// of a broadcast shows whose answer was kept. The log is borrowed and must outlive the object.
struct Value {
    int value;
    Strings* log;

    int give(int) { return note("n", value); }
    int giveWithId(loom::CallId, int) { return note("i", value); }
    int note(const char* kind, int result) {
        log->push_back(kind + std::to_string(result));
        return result;
    }
};

// What the call entry is expected to hold after the first call. kDirect means the target object
// itself; the others stand for one of the connector's own strategy functions.
enum class Entry { kDirect, kNormal, kCallIds, kDefaults, kUndefined };

// The three vectors give the values of the bindings to add to each list, in order. `called` is the
// whole log expected from one call, so it checks both the order and that nothing else ran.
struct StrategyCase {
    const char* what;
    std::vector<int> normal;
    std::vector<int> callId;
    std::vector<int> defaults;
    Entry entry;
    int result;
    Strings called;
};

class Strategy : public ::testing::TestWithParam<StrategyCase> {};

TEST_P(Strategy, ResolvesAndCalls) {
    const StrategyCase& c = GetParam();
    Strings log;
    std::vector<Value> values;
    // The bindings keep the addresses of these elements. Without the reservation a later
    // emplace_back could reallocate the vector and leave the earlier bindings pointing at freed
    // storage.
    values.reserve(c.normal.size() + c.callId.size() + c.defaults.size());
    IntSlave connector;
    for (int v : c.normal)
        connector.addBehaviourBinding(IntSlave::binding<&Value::give>(&values.emplace_back(Value{v, &log})));
    for (int v : c.callId)
        connector.addCallIdBindingNotify(
            IntSlave::callIdBinding<&Value::giveWithId>(&values.emplace_back(Value{v, &log})));
    for (int v : c.defaults)
        connector.addDefaultBinding(IntSlave::binding<&Value::give>(&values.emplace_back(Value{v, &log})));

    // A fresh connector's entry is the resolver. The first call replaces it with the chosen
    // strategy, which is why the switch below looks at the entry only after calling.
    EXPECT_TRUE(connector.entryIs(&IntSlave::resolveAndCall));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // The argument plays no part in the result, since both Value members ignore it. With a call-id
    // binding 3 and a normal binding 5, the call-id one runs first, the log is "i3", "n5", and the
    // call returns 5.
    EXPECT_EQ(connector(0), c.result);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, c.called);
    // The undefined-behaviour strategy alone may write to stderr. Stdout is captured as well, to
    // keep its report out of the test output, but is not checked here.
    EXPECT_EQ(err.empty(), c.entry != Entry::kUndefined);

    switch (c.entry) {
        case Entry::kDirect:
            // A single target is entered directly. In "normal beats defaults" the normal binding 5
            // was created before the default 9, so front() is the normal one and the check also
            // proves which of the two was chosen.
            EXPECT_EQ(connector.entry().object, &values.front());
            break;
        case Entry::kNormal:
            EXPECT_TRUE(connector.entryIs(&IntSlave::callNormalBehaviours));
            break;
        case Entry::kCallIds:
            EXPECT_TRUE(connector.entryIs(&IntSlave::callWithCallIds));
            break;
        case Entry::kDefaults:
            EXPECT_TRUE(connector.entryIs(&IntSlave::callDefaultBindings));
            break;
        case Entry::kUndefined:
            EXPECT_TRUE(connector.entryIs(&IntSlave::callUndefinedBehaviour));
            break;
    }
    // Once resolved, just the call-id strategy wants a call id. The resolver wants one too, so
    // this holds only after the call above.
    EXPECT_EQ(connector.takesCallId(), c.entry == Entry::kCallIds);
}

// Read together, the cases give the precedence: one usable binding is called directly, several
// need a broadcast, a call-id binding forces the numbered broadcast even when alone, and defaults
// are left out as soon as a normal binding exists. Where several bindings run, the last one called
// supplies the result.
INSTANTIATE_TEST_SUITE_P(
    Connector, Strategy,
    ::testing::Values(StrategyCase{"one normal", {5}, {}, {}, Entry::kDirect, 5, {"n5"}},
                      StrategyCase{"two normal", {5, 7}, {}, {}, Entry::kNormal, 7, {"n5", "n7"}},
                      StrategyCase{"call id only", {}, {3, 4}, {}, Entry::kCallIds, 4, {"i3", "i4"}},
                      StrategyCase{"call id and normal", {5}, {3}, {}, Entry::kCallIds, 5, {"i3", "n5"}},
                      StrategyCase{"one default", {}, {}, {9}, Entry::kDirect, 9, {"n9"}},
                      StrategyCase{"two defaults", {}, {}, {9, 11}, Entry::kDefaults, 11, {"n9", "n11"}},
                      StrategyCase{"normal beats defaults", {5}, {}, {9}, Entry::kDirect, 5, {"n5"}},
                      StrategyCase{"nothing", {}, {}, {}, Entry::kUndefined, 0, {}}),
    [](const ::testing::TestParamInfo<StrategyCase>& info) {
        std::string name = info.param.what;
        // GoogleTest does not accept spaces in parameter names, so "two normal" becomes
        // "two_normal". The descriptions must stay distinct after this replacement, because test
        // names have to be unique.
        for (char& ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

// None of these connectors has a binding. The four result types check that the returned value is
// the empty or zero value of the type: an empty string, 0.0, a null pointer and false.
TEST(ConnectorCall, UndefinedBehaviourReportsEveryCallAndReturnsZero) {
    loom::SlaveConnector<std::string(const std::string&)> text;
    loom::PeerConnector<double()> rate;
    loom::SlaveConnector<void*()> pointer;
    loom::SlaveConnector<bool()> flag;
    Folder port("port");
    // The report prints the hierarchical name, so the connector gets a parent folder here to make
    // "port.text" predictable.
    name(text, "text", &port);

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(text("x"), "");
    EXPECT_EQ(text("y"), "");
    const std::string firstErr = ::testing::internal::GetCapturedStderr();
    const std::string firstOut = ::testing::internal::GetCapturedStdout();
    // Two calls must give two lines: the report is repeated and not limited to the first call.
    EXPECT_EQ(firstErr, "*** Call to undefined behaviour:\n*** Call to undefined behaviour:\n");
    // rfind with position 0 tests for a prefix. The text after the opening parenthesis is an
    // address that differs from run to run, so it is left out of the comparison.
    EXPECT_EQ(firstOut.rfind("SlaveConnector:  port.text(", 0), 0u);

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(rate(), 0.0);
    EXPECT_EQ(pointer(), nullptr);
    EXPECT_FALSE(flag());
    ::testing::internal::GetCapturedStderr();
    // The captured text holds the reports of all three calls. The prefix belongs to the first of
    // them, the peer connector `rate`.
    EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("PeerConnector: ", 0), 0u);
}

// The master has no binding of its own and reaches one through the slave. After the first call its
// entry equals the slave's binding, so later calls go straight to the target without passing
// through the slave.
TEST(ConnectorCall, DirectEntryIsTheBindingItself) {
    Strings log;
    Recorder target{"t", &log};
    Slave master, slave;
    const loom::Binding binding = Slave::binding<&Recorder::take>(&target);
    slave.addBehaviourBinding(binding);
    ASSERT_TRUE(master.bindTo(&slave));
    // The entry is still the resolver here, which takes a call id. After the call the same
    // question must be answered with false, because a plain member binding takes none.
    EXPECT_TRUE(master.takesCallId());
    EXPECT_EQ(calls(master, log, 4), (Strings{"t:4"}));
    EXPECT_EQ(master.entry(), binding);
    EXPECT_FALSE(master.takesCallId());
    // The first call went through the resolver, this one through the direct entry. Both must
    // deliver the argument in the same way.
    EXPECT_EQ(calls(master, log, 5), (Strings{"t:5"}));
}

// Whether the connector's calling flag was set while each binding ran.
struct CallingWatcher {
    Slave* connector;
    // One reading is added for each run of a binding, so comparing the vector checks the number of
    // calls as well as the flag.
    std::vector<bool> seen = {};
    void take(unsigned int) { seen.push_back(connector->isCalling()); }
    void takeWithId(loom::CallId, unsigned int) { seen.push_back(connector->isCalling()); }
};

// A direct call runs no broadcast code of the connector, so the flag stays clear during it. The
// broadcasts set the flag for their whole walk and must clear it again before returning.
TEST(ConnectorCall, TheCallingFlagIsSetWhileABroadcastRuns) {
    struct Case {
        const char* what;
        int normal, callId, defaults;
        std::vector<bool> seen;
    };
    // The number of entries in `seen` equals the number of bindings that run. One default counts
    // as a direct call, just like one normal behaviour, hence false.
    const Case cases[] = {
        {"direct call", 1, 0, 0, {false}},           {"normal behaviours", 2, 0, 0, {true, true}},
        {"call ids", 1, 1, 0, {true, true}},         {"one default", 0, 0, 1, {false}},
        {"default bindings", 0, 0, 2, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slave connector;
        CallingWatcher watcher{&connector};
        for (int i = 0; i < c.normal; ++i) loom::bindBehaviour<&CallingWatcher::take>(connector, &watcher);
        for (int i = 0; i < c.callId; ++i)
            connector.addCallIdBindingNotify(Slave::callIdBinding<&CallingWatcher::takeWithId>(&watcher));
        for (int i = 0; i < c.defaults; ++i)
            connector.addDefaultBinding(Slave::binding<&CallingWatcher::take>(&watcher));
        EXPECT_FALSE(connector.isCalling());
        // This one call resolves the connector and runs the bindings, so the direct cases must
        // read false even when they are reached through the resolver.
        connector(1);
        EXPECT_EQ(watcher.seen, c.seen);
        EXPECT_FALSE(connector.isCalling());
    }
}

// Each binding receives the caller's text and not the previous result: the three produce "x1",
// "x2" and "x3", and the last is returned. Chaining them would give "x123".
TEST(ConnectorCall, StringResultsAreMovedAndTheLastWins) {
    using Echo = loom::SlaveConnector<std::string(const std::string&)>;
    struct Suffix {
        std::string suffix;
        std::string apply(const std::string& text) { return text + suffix; }
    } one{"1"}, two{"2"}, three{"3"};
    Echo echo;
    for (Suffix* s : {&one, &two, &three}) echo.addBehaviourBinding(Echo::binding<&Suffix::apply>(s));
    EXPECT_EQ(echo("x"), "x3");
}

// Each binding changes its record after reading it. If the two shared one copy, the second would
// read 99 in place of 2, and if the caller's record were passed on, its own word would change as
// well.
TEST(ConnectorCall, ByValueRecordsAreCopiedForEachBinding) {
    using Read = loom::SlaveConnector<unsigned long(Transaction)>;
    struct Spoiler {
        unsigned long seen = 0;
        unsigned long take(Transaction t) {
            seen = t.words[1];
            t.words[1] = 99;
            return seen;
        }
    } first, second;
    Read read;
    read.addBehaviourBinding(Read::binding<&Spoiler::take>(&first));
    read.addBehaviourBinding(Read::binding<&Spoiler::take>(&second));
    const Transaction caller{{1, 2, 3}};
    EXPECT_EQ(read(caller), 2u);
    EXPECT_EQ(first.seen, 2u);
    EXPECT_EQ(second.seen, 2u);
    EXPECT_EQ(caller.words[1], 2u);
}

// The caller holds no binding and reaches the callee's call-id binding through a link. That
// binding records the id it is given and may call the caller again, which gives nested calls with
// predictable numbers.
class CallIds : public ::testing::Test {
protected:
    struct Nesting {
        Slave* through = nullptr;
        std::vector<loom::CallId> ids;
        // The id is stored before the nested call is made, so the order of `ids` is the order in
        // which the calls started, not the order in which they finished.
        void take(loom::CallId id, unsigned int depth) {
            ids.push_back(id);
            // The nested call goes through the caller and not the callee, so it draws its number
            // from the same sequence. A depth of 1 gives exactly one nested call, since that one
            // arrives with depth 0.
            if (depth > 0) (*through)(depth - 1);
        }
    };
    Nesting implementation;
    Slave caller, callee;

    void SetUp() override {
        implementation.through = &caller;
        callee.addCallIdBindingNotify(Slave::callIdBinding<&Nesting::take>(&implementation));
        ASSERT_TRUE(caller.bindTo(&callee));
    }

    std::vector<uint64_t> sequences() const {
        std::vector<uint64_t> numbers;
        for (const loom::CallId& id : implementation.ids) numbers.push_back(id.sequence);
        return numbers;
    }
};

TEST_F(CallIds, NumbersFollowTheOrderInWhichCallsStart) {
    caller(1);  // 1, and the nested call 2
    caller(0);  // 3
    EXPECT_EQ(sequences(), (std::vector<uint64_t>{1, 2, 3}));
    // The id names the connector that was called, although the binding belongs to the callee. The
    // cast selects the base part whose address the id carries.
    for (const loom::CallId& id : implementation.ids)
        EXPECT_EQ(id.connector, static_cast<loom::ConnectorBase*>(&caller));
    EXPECT_EQ(caller.nextCallId().sequence, 5u);
}

// The call-id binding runs before the normal ones, so id 1 is already recorded when the thrower
// stops the broadcast. The next call must go on with 2 and not hand out 1 again.
TEST_F(CallIds, AThrowingBindingLeavesIdsAdvanced) {
    struct Thrower {
        void take(unsigned int) { throw std::runtime_error("boom"); }
    } thrower;
    Strings log;
    Recorder after{"after", &log};
    callee.addBehaviourBinding(Slave::binding<&Thrower::take>(&thrower));
    callee.addBehaviourBinding(Slave::binding<&Recorder::take>(&after));
    EXPECT_THROW(caller(0), std::runtime_error);
    // The exception leaves the walk at once, so the binding added after the thrower is not
    // reached.
    EXPECT_TRUE(log.empty());
    callee.removeBehaviourBinding(Slave::binding<&Thrower::take>(&thrower));
    caller(0);
    EXPECT_EQ(log, (Strings{"after:0"}));
    EXPECT_EQ(sequences(), (std::vector<uint64_t>{1, 2}));
}

// The first call starts in the resolver, which takes a call id, and ends in a direct binding,
// which takes none. Afterwards the current id must read as sequence 1.
TEST(ConnectorCall, ResolvingToAnotherStrategyRestoresTheCurrentId) {
    Strings log;
    Recorder target{"t", &log};
    Slave connector;
    connector.addBehaviourBinding(Slave::binding<&Recorder::take>(&target));
    connector(0);
    EXPECT_EQ(connector.currentCallId(), (loom::CallId{static_cast<loom::ConnectorBase*>(&connector), 1}));
}

struct Channels {
    std::vector<std::pair<uint32_t, unsigned int>> seen;
    // The index comes from the adapter and the value from the call. The signature has one
    // parameter more than the connector, and the adapter fills it.
    void input(uint32_t index, unsigned int value) { seen.emplace_back(index, value); }
};

TEST(BindingAdapter, SixteenConnectorsCallOneMemberWithTheirIndex) {
    Channels channels;
    std::vector<Slave> inputs(16);
    for (uint32_t i = 0; i < inputs.size(); ++i)
        inputs[i].addBindingAdapter(Slave::adapter<&Channels::input>(&channels, i));
    for (uint32_t i = 0; i < inputs.size(); ++i) inputs[i](100 + i);
    ASSERT_EQ(channels.seen.size(), 16u);
    // The inputs are called in index order, so entry i belongs to input i. Input 3, called with
    // 103, must have logged the pair 3 and 103.
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(channels.seen[i], std::make_pair(i, 100 + i));
}

// Each removal passes a newly built adapter, so the match is by content and not by address. Target
// and index must both agree: index 3 on another target and index 5 on the same target remove
// nothing.
TEST(BindingAdapter, RemovalFindsTheEqualAdapterOnly) {
    Channels channels, others;
    Slave input;
    input.addBindingAdapter(Slave::adapter<&Channels::input>(&channels, 3));
    input.addBindingAdapter(Slave::adapter<&Channels::input>(&channels, 4));
    input.removeBindingAdapter(*Slave::adapter<&Channels::input>(&others, 3));
    input.removeBindingAdapter(*Slave::adapter<&Channels::input>(&channels, 5));
    EXPECT_EQ(input.adapterCount(), 2u);
    input.removeBindingAdapter(*Slave::adapter<&Channels::input>(&channels, 3));
    EXPECT_EQ(input.adapterCount(), 1u);
    // An adapter also shows up as a normal binding, so removing it has to shorten both lists.
    EXPECT_EQ(input.normalBindings().size(), 1u);
    input(7);
    EXPECT_EQ(channels.seen, (std::vector<std::pair<uint32_t, unsigned int>>{{4, 7}}));
}

// The list is one, two, one. Removing "one" takes the first occurrence and leaves two, one; taking
// the last would leave one, two, and taking both would leave only two.
TEST(Binding, RemovalRemovesTheFirstEqualBindingOnly) {
    Strings log;
    Recorder one{"one", &log}, two{"two", &log};
    Slave connector;
    const loom::Binding bindingOne = Slave::binding<&Recorder::take>(&one);
    connector.addBehaviourBinding(bindingOne);
    connector.addBehaviourBinding(Slave::binding<&Recorder::take>(&two));
    connector.addBehaviourBinding(bindingOne);
    // Called once before the edits, so the removals meet an already resolved connector and the
    // next call has to notice the change.
    calls(connector, log);

    // Same object but another member, so this matches nothing. The final count of two confirms
    // that it took no entry away.
    connector.removeBehaviourBinding(Slave::binding<&Recorder::takeOther>(&one));  // other member
    connector.removeBehaviourBinding(bindingOne);
    EXPECT_EQ(calls(connector, log), (Strings{"two:1", "one:1"}));
    EXPECT_EQ(connector.normalPrecallBindings().size(), 2u);
}

// Comes first in Both and is not empty, so that the Second part lies at a nonzero offset within
// the object.
struct First {
    virtual ~First() = default;
    long padding = 11;
};
struct Second {
    virtual ~Second() = default;
    virtual int answer(int x) { return x; }
    // Reads a member of Second, so a wrongly adjusted object pointer would multiply by something
    // other than 3.
    int scaled(int x) { return x * factor; }
    int factor = 3;
};
struct Both : First, Second {
    // The added 1000 tells the override from the base version: an argument of 2 gives 1002 here
    // and 2 in Second.
    int answer(int x) override { return x + 1000; }
};

TEST(Binding, MemberOfANonFirstBaseAndAVirtualOverride) {
    Both object;
    IntSlave plain, overridden;
    plain.addBehaviourBinding(IntSlave::binding<&Second::scaled>(&object));
    overridden.addBehaviourBinding(IntSlave::binding<&Second::answer>(&object));
    EXPECT_EQ(plain(2), 6);
    EXPECT_EQ(overridden(2), 1002);
    // The binding stores the pointer after conversion to Second, the class that declares the
    // member. It therefore differs from the address of the whole object, as the next check
    // confirms.
    EXPECT_EQ(plain.entry().object, static_cast<Second*>(&object));
    EXPECT_NE(plain.entry().object, static_cast<void*>(&object));
    // Bindings compare by object and member. Two built separately from the same pair are equal,
    // while another member of the same object makes them differ.
    EXPECT_EQ(IntSlave::binding<&Second::answer>(&object), IntSlave::binding<&Second::answer>(&object));
    EXPECT_NE(IntSlave::binding<&Second::answer>(&object), IntSlave::binding<&Second::scaled>(&object));
}

TEST(DefaultBinding, IsUnboundAndTheRefreshRule) {
    Strings log;
    Recorder fallback{"fallback", &log}, real{"real", &log};
    Slave master, slave;
    ASSERT_TRUE(master.bindTo(&slave));
    EXPECT_TRUE(master.isUnbound());

    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Nothing is reachable through the empty slave, so this call resolves the entry to the
    // undefined-behaviour strategy. The default added next has to replace an entry that is already
    // resolved.
    master(1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(::testing::internal::GetCapturedStderr().empty());

    // Nothing else reachable: the default resets the entry at once.
    master.addDefaultBinding(Slave::binding<&Recorder::take>(&fallback));
    EXPECT_FALSE(master.isUnbound());
    EXPECT_FALSE(master.isImplemented()) << "a fallback implements nothing";
    EXPECT_EQ(calls(master, log), (Strings{"fallback:1"}));

    // With a reachable behaviour, a further default leaves the entry alone.
    slave.addBehaviourBinding(Slave::binding<&Recorder::take>(&real));
    // The slave's behaviour is found through the link and takes precedence, so the next call logs
    // "real:1" and the fallback stays silent.
    EXPECT_TRUE(master.isImplemented());
    EXPECT_EQ(calls(master, log), (Strings{"real:1"}));
    // Copied before the second default is added, so that the comparison shows whether the entry
    // was touched. A reset would put the resolver back in its place.
    const loom::Binding resolved = master.entry();
    master.addDefaultBinding(Slave::binding<&Recorder::takeOther>(&fallback));
    EXPECT_EQ(master.entry(), resolved);
    EXPECT_NE(master.activeListCache(), nullptr);
}

// A call-id binding is enough to count as bound, with no normal or default binding present. The
// log entry "r#1:8" holds the recorder's name, the sequence number 1 and the argument 8.
TEST(DefaultBinding, CallIdBindingsAloneMakeAConnectorBound) {
    Strings log;
    Recorder r{"r", &log};
    Slave connector;
    connector.addCallIdBindingNotify(Slave::callIdBinding<&Recorder::takeWithId>(&r));
    EXPECT_FALSE(connector.isUnbound());
    EXPECT_EQ(calls(connector, log, 8), (Strings{"r#1:8"}));
}

// One member for each parameter count from none to five, mixing integers, pointers and doubles.
// The results depend on the arguments, so a value passed in the wrong place shows up in the text
// or in the written byte.
struct Arity {
    std::string seen;
    void none() { seen = "()"; }
    unsigned int one(unsigned int a) { return a + 1; }
    void two(unsigned int a, unsigned int b) { seen = std::to_string(a) + "," + std::to_string(b); }
    void three(unsigned long a, unsigned long b, unsigned char* c) { *c = static_cast<unsigned char>(a + b); }
    void four(unsigned long, unsigned long, const unsigned char* c, double d) {
        seen = std::to_string(*c + d);
    }
    void five(unsigned long a, unsigned long, unsigned char*, double d, double e) {
        seen = std::to_string(a + d + e);
    }
};

TEST(ConnectorCall, EveryArityReachesItsImplementation) {
    Arity arity;
    loom::SlaveConnector<void()> c0;
    loom::MasterConnector<unsigned int(unsigned int)> c1;
    loom::PeerConnector<void(unsigned int, unsigned int)> c2;
    loom::SlaveConnector<void(unsigned long, unsigned long, unsigned char*)> c3;
    loom::SlaveConnector<void(unsigned long, unsigned long, const unsigned char*, double)> c4;
    loom::SlaveConnector<void(unsigned long, unsigned long, unsigned char*, double, double)> c5;
    loom::bindBehaviour<&Arity::none>(c0, &arity);
    loom::bindBehaviour<&Arity::one>(c1, &arity);
    loom::bindBehaviour<&Arity::two>(c2, &arity);
    loom::bindBehaviour<&Arity::three>(c3, &arity);
    loom::bindBehaviour<&Arity::four>(c4, &arity);
    loom::bindBehaviour<&Arity::five>(c5, &arity);

    c0();
    EXPECT_EQ(arity.seen, "()");
    EXPECT_EQ(c1(41), 42u);
    c2(3, 4);
    EXPECT_EQ(arity.seen, "3,4");
    // The byte is carried from one check to the next: c3 writes 5 + 6 = 11 into it, then c4 reads
    // it and adds 0.5. std::to_string prints six decimals, hence "11.500000".
    unsigned char byte = 0;
    c3(5, 6, &byte);
    EXPECT_EQ(byte, 11);
    c4(0, 0, &byte, 0.5);
    EXPECT_EQ(arity.seen, "11.500000");
    c5(1, 0, &byte, 0.25, 0.25);
    EXPECT_EQ(arity.seen, "1.500000");
}

// A clone takes over the class, the kind and the local-only flag, but no bindings, links, name or
// resolved entry. The source is given all of those first, so that anything copied by mistake would
// be seen.
TEST(TypedConnector, ClonesAreFreshConnectorsOfTheSameClass) {
    Strings log;
    Recorder r{"r", &log};
    Folder port("port");
    Slave slave, partner;
    name(slave, "beh", &port);
    slave.addBehaviourBinding(Slave::binding<&Recorder::take>(&r));
    slave.addDefaultBinding(Slave::binding<&Recorder::take>(&r));
    slave.addDefaultBehaviour();
    ASSERT_TRUE(slave.bindTo(&partner));
    // Resolves the source, so that the last check on the clone can tell a fresh entry from a
    // copied one.
    slave(1);

    // clone() hands back an owning raw pointer, which has to be put under a smart pointer at once.
    std::unique_ptr<loom::Connectable> copy(slave.clone());
    auto* clone = dynamic_cast<Slave*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->kind(), loom::DirectedConnectorBase::kSlave);
    EXPECT_TRUE(clone->normalBindings().empty());
    EXPECT_TRUE(clone->callIdBindings().empty());
    EXPECT_TRUE(clone->defaultBindings().empty());
    EXPECT_TRUE(clone->connectedTo().empty());
    EXPECT_EQ(clone->getHierarchicalName(), "(unused connector)");
    EXPECT_TRUE(clone->entryIs(&Slave::resolveAndCall));

    // The source is a temporary that is destroyed at the end of this statement, so the clone must
    // not depend on it.
    std::unique_ptr<loom::Connectable> master(Master().clone());
    EXPECT_EQ(dynamic_cast<Master*>(master.get())->kind(), loom::DirectedConnectorBase::kMaster);

    // Here the kind is a constructor argument and not part of the class, so the clone has to copy
    // it from the object.
    loom::DirectedConnector1<unsigned int, void> local(loom::DirectedConnectorBase::kMaster);
    local.setLocalOnly(true);
    std::unique_ptr<loom::Connectable> localCopy(local.clone());
    auto* localClone = dynamic_cast<loom::DirectedConnector1<unsigned int, void>*>(localCopy.get());
    ASSERT_NE(localClone, nullptr);
    EXPECT_EQ(localClone->kind(), loom::DirectedConnectorBase::kMaster);
    EXPECT_TRUE(localClone->isLocalOnly());

    std::unique_ptr<loom::Connectable> peer(Peer().clone());
    EXPECT_NE(dynamic_cast<Peer*>(peer.get()), nullptr);
}

// Each added observer is one more entry in the call-id list, with no merging of duplicates, and
// each removal takes away one entry.
TEST(TypedConnector, ObserverBindingCountsAddAndRemove) {
    Strings log;
    Recorder r{"r", &log};
    Slave connector;
    connector.addDefaultBehaviour();
    connector.addDefaultBehaviour();
    EXPECT_EQ(connector.callIdBindings().size(), 2u);
    connector.removeDefaultBehaviour();
    EXPECT_EQ(connector.callIdBindings().size(), 1u);
    connector.removeDefaultBehaviour();
    EXPECT_TRUE(connector.callIdBindings().empty());

    // A removal that finds nothing still resets the entry.
    connector.addBehaviourBinding(Slave::binding<&Recorder::take>(&r));
    EXPECT_EQ(calls(connector, log), (Strings{"r:1"}));
    connector.removeDefaultBehaviour();
    EXPECT_TRUE(connector.entryIs(&Slave::resolveAndCall));
}

// A binding that edits the list of the connector calling it: it removes
// itself or adds `other` once.
struct Editor {
    // The connector whose broadcast is running this binding, so the edits below change a list that
    // is in use.
    IntSlave* connector;
    Strings* log;
    const char* name;
    bool removeSelf = false;
    const loom::Binding* other = nullptr;

    int give(int) {
        log->push_back(name);
        // The binding is rebuilt from the same member and object, which compares equal to the
        // registered one.
        if (removeSelf) connector->removeBehaviourBinding(IntSlave::binding<&Editor::give>(this));
        // The exchange clears `other` before the binding is added, so later calls do not add it
        // again. The pointed-to binding must live until then.
        if (other != nullptr) connector->addBehaviourBinding(*std::exchange(other, nullptr));
        return 0;
    }
    int giveWithId(loom::CallId, int value) { return give(value); }
};

// A broadcast walks the list as it was when the call began; the next call
// sees the change.
TEST(ConnectorCall, ABroadcastIsNotChangedByItsOwnBindings) {
    Strings log;
    IntSlave connector;
    Editor a{&connector, &log, "a"}, b{&connector, &log, "b"}, d{&connector, &log, "d"},
        x{&connector, &log, "x"};
    const loom::Binding addX = IntSlave::binding<&Editor::give>(&x);

    // The starting list is a, b, d. If the walk used the live list, removing a would move b into
    // its slot, and the step to the second slot would land on d.
    a.removeSelf = true;
    for (Editor* e : {&a, &b, &d}) connector.addBehaviourBinding(IntSlave::binding<&Editor::give>(e));
    connector(0);
    EXPECT_EQ(log, (Strings{"a", "b", "d"})) << "a removing itself skipped the next binding";
    log.clear();
    connector(0);
    EXPECT_EQ(log, (Strings{"b", "d"}));

    log.clear();
    // x is appended while b runs. A walk over the live list would come to x after d in the same
    // call, so the log must end with d this time and with x the next.
    b.other = &addX;
    connector(0);
    EXPECT_EQ(log, (Strings{"b", "d"})) << "a binding added during a call was called by it";
    log.clear();
    connector(0);
    EXPECT_EQ(log, (Strings{"b", "d", "x"}));
}

// One call-id binding is walked too: one it adds waits for the next call.
TEST(ConnectorCall, ACallIdBroadcastOfOneIsNotChangedByItsBinding) {
    Strings log;
    IntSlave connector;
    Editor a{&connector, &log, "a"}, x{&connector, &log, "x"};
    const loom::Binding addX = IntSlave::binding<&Editor::give>(&x);
    a.other = &addX;
    // This is the sole binding, yet it is not entered directly, because call-id bindings go
    // through the numbered broadcast. The list it walks must stay unchanged while the binding adds
    // to the connector.
    connector.addCallIdBindingNotify(IntSlave::callIdBinding<&Editor::giveWithId>(&a));
    connector(0);
    EXPECT_EQ(log, (Strings{"a"}));
    log.clear();
    connector(0);
    // x was added as a normal behaviour, so it runs after the call-id binding.
    EXPECT_EQ(log, (Strings{"a", "x"}));
}

}  // namespace
}  // namespace connect_test
