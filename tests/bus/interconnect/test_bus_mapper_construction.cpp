// The bus mapper instances as their factories make them: published ports,
// the control behaviours of node queries and snoop injection, the snoop
// forwarders and the trace sources.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bus/dvm/snoop_request.h"
#include "debug/qedi/qedi_trace_stub.h"
#include "framework/sched/simulation_engine.h"
#include "framework/trace/component_trace.h"
#include "tests/bus/interconnect/bus_mapper_fixture.h"

namespace qfx::testing {
namespace {

// Ties a factory to the port counts its instance must have. A new factory is covered only once it
// has a row in kFactories, because the test loops over that table and nothing else.
struct FactoryRow {
    const char* function;
    loom::GLRComponentFactory* (*create)();
    uint32_t slaves;
    uint32_t masters;
};

// Gives each factory function the exact signature that FactoryRow::create stores. Function pointer
// types do not convert into each other, but a returned pointer does, so any conversion to
// loom::GLRComponentFactory* happens in the return statement.
template <auto Create>
loom::GLRComponentFactory* createAny() {
    return Create();
}

// The counts are written out by hand and not taken from the instances, so a factory that makes an
// instance of another size fails the comparison in the test.
const FactoryRow kFactories[] = {
    {"createQFXBusMapperFactory", createAny<createQFXBusMapperFactory>, 1, 64},
    {"createQFXBusMapper128Factory", createAny<createQFXBusMapper128Factory>, 1, 128},
    {"createQFXBusMapper256Factory", createAny<createQFXBusMapper256Factory>, 1, 256},
    {"createQFXBusModifierFactory", createAny<createQFXBusModifierFactory>, 1, 1},
    {"createQFXBusModifierx2Factory", createAny<createQFXBusModifierx2Factory>, 1, 2},
    {"createQFXBusMapper3to5Factory", createAny<createQFXBusMapper3to5Factory>, 3, 5},
    {"createQFXBusCrossBarNCI257Factory", createAny<createQFXBusCrossBarNCI257Factory>, 256, 257},
    {"createQFXBusCrossBarNCI383Factory", createAny<createQFXBusCrossBarNCI383Factory>, 256, 383},
    {"createQFXBusCrossBarNCI509Factory", createAny<createQFXBusCrossBarNCI509Factory>, 256, 509},
};

// "name" for one port, name[0] .. name[count-1] otherwise.
void addPortNames(std::set<std::string>& names, const std::string& name, uint32_t count) {
    if (count == 1) {
        names.insert(name);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) names.insert(name + "[" + std::to_string(i) + "]");
}

TEST(BusMapperConstruction, EveryFactoryMakesItsInstanceWithItsPorts) {
    for (const FactoryRow& row : kFactories) {
        // Names the factory in each failure message of this pass, since all rows share the same
        // assertions.
        SCOPED_TRACE(row.function);
        loom::GLRComponentFactory* factory = row.create();
        EXPECT_EQ(factory->getNumberOfEntries(), 0u);
        // Rows with several slave ports are instantiated with terminateAll(), rows with one slave
        // port with no parameters at all. The default handling modes are therefore covered here
        // only for single-slave mappers.
        const loom::Params params = row.slaves > 1 ? terminateAll() : loom::Params{};
        // The unique_ptr owns the component, so it is destroyed at the end of the pass even when
        // an assertion leaves the test early.
        std::unique_ptr<loom::ComponentBase> component(
            factory->instantiate(kMapperInstanceName, nullptr, params));
        // The factory is released before the component is examined, so everything checked below
        // has to work without it.
        factory->release();
        auto* mapper = dynamic_cast<BusMapperCore*>(component.get());
        // A failed cast ends the whole test, not just this row, because ASSERT returns from the
        // function. The checks below dereference mapper and could not run.
        ASSERT_NE(mapper, nullptr);
        EXPECT_EQ(mapper->slavePortCount(), row.slaves);
        EXPECT_EQ(mapper->masterPortCount(), row.masters);
        EXPECT_EQ(mapper->getName(), "mapper");

        // Two fixed ports plus the bus ports: the 3 to 5 mapper must publish 2 + 3 + 5 = 10 names.
        // Comparing sets makes the order of publication irrelevant, while a surplus name fails as
        // surely as an absent one.
        std::set<std::string> expected{"control", "reset"};
        addPortNames(expected, "qfxbus_s", row.slaves);
        addPortNames(expected, "qfxbus_m", row.masters);
        std::set<std::string> published;
        // Names that start with '$' are left out of the comparison, so entries of that kind can
        // come and go without changing this test.
        for (const auto& entry : mapper->publishedPorts())
            if (entry.first[0] != '$') published.insert(entry.first);
        EXPECT_EQ(published, expected);
        // Looks up the two ends of the port lists and compares addresses, which proves that a name
        // leads to the mapper's own port and not to a copy. With 64 master ports the second lookup
        // is for "qfxbus_m[63]".
        EXPECT_EQ(mapper->findPort(row.slaves == 1 ? "qfxbus_s" : "qfxbus_s[0]"), &mapper->slavePort(0));
        const std::string lastMaster =
            row.masters == 1 ? "qfxbus_m" : "qfxbus_m[" + std::to_string(row.masters - 1) + "]";
        EXPECT_EQ(mapper->findPort(lastMaster), &mapper->masterPort(row.masters - 1));
    }
}

TEST(BusMapperConstruction, StartsWithClearedStateAndNoDebugInterfaceWithoutContext) {
    auto mapper = makeMapper<1, 2>();
    EXPECT_FALSE(mapper->bus_seen_active);
    EXPECT_FALSE(mapper->reset_seen);
    EXPECT_FALSE(mapper->in_reset);
    EXPECT_FALSE(mapper->translated_since_map_change);
    EXPECT_FALSE(mapper->upstream_dvm_nodes.initialised);
    // The casts name the DVMNode base of the mapper. With several bases its address can differ
    // from that of the whole object, and the owner pointer is expected to hold the base.
    EXPECT_EQ(mapper->upstream_dvm_nodes.owner, static_cast<DVMNode*>(mapper.get()));
    EXPECT_EQ(mapper->downstream_dvm_nodes.owner, static_cast<DVMNode*>(mapper.get()));
    // makeMapper got no context here, and this is what leaves the pointer null; the test with a
    // context expects the opposite. The two trace sources exist in both cases but have empty names
    // here.
    EXPECT_EQ(mapper->debug_interface, nullptr);
    EXPECT_STREQ(mapper->bus_active_during_reset.getName(), "");
    EXPECT_STREQ(mapper->bus_deadlock_trace.getName(), "");
    EXPECT_EQ(mapper->getDVMNodeName(), kMapperPath);
}

// A context that is present yet answers null for both the system component and the global
// interface, so the debug interface must come about from the mere presence of a context.
struct NoSystem : loom::SimulationEngine {
    loom::ComponentBase* getSystemComponent() override { return nullptr; }
    quorix::CAInterface* getGlobalInterface() override { return nullptr; }
};

TEST(BusMapperConstruction, WithContextListsBothTraceSourcesInItsDebugInterface) {
    // Installed before makeMapper, because the debug interface already exists when makeMapper
    // returns.
    glr::installTraceStubMaker();
    NoSystem context;
    auto mapper = makeMapper<1, 1>({}, &context);
    ASSERT_NE(mapper->debug_interface, nullptr);
    EXPECT_NE(mapper->debugInterfaces().find("mapper"), mapper->debugInterfaces().end());
    loom::ComponentTrace& registry = mapper->debug_interface->traceRegistry();
    EXPECT_EQ(registry.getNumberOfTraceSources(), 2u);

    auto* deadlock = registry.getTraceSourceByName("ArchMsg.Warning.BusDeadlockDetected");
    // Compares addresses, so the registry must hand out the source that is a member of the mapper.
    // A second source with the same name would not pass.
    ASSERT_EQ(deadlock, static_cast<QTX::v1::TraceSource*>(&mapper->bus_deadlock_trace));
    EXPECT_STREQ(mapper->bus_deadlock_trace.getDescription(), "A potential bus deadlock has been detected");
    ASSERT_EQ(mapper->bus_deadlock_trace.getNumberOfFields(), 3u);
    // The names are checked by index, so the order of the fields counts as well as their spelling.
    const char* const fields[] = {"INTERMEDIARY_RESET", "INTERCONNECT_RESET", "SLAVE_RESET"};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_STREQ(mapper->bus_deadlock_trace.getField(i)->getName(), fields[i]);

    auto* active = registry.getTraceSourceByName("ArchMsg.Error.BusActiveDuringReset");
    ASSERT_EQ(active, static_cast<QTX::v1::TraceSource*>(&mapper->bus_active_during_reset));
    EXPECT_STREQ(mapper->bus_active_during_reset.getDescription(),
                 "Transactions recieved at the bus slave port whilst reset was asserted");
    EXPECT_EQ(mapper->bus_active_during_reset.getNumberOfFields(), 0u);

    // Destroys the mapper while the context still lives. The pointers taken above, deadlock and
    // active, lead into the mapper and must not be used past this line.
    mapper.reset();
}

TEST(BusMapperControl, ArcIdentifierIsTheMappersDVMNode) {
    auto first = makeMapper<1, 1>();
    auto second = makeMapper<1, 1>();
    MapperOwner owner(*first);
    MapperOwner other(*second);
    // The identifier travels as void*, so the address must be exactly that of the DVMNode base.
    // Converting the complete mapper to void* could give another address, and a cast back to
    // DVMNode* would then go wrong.
    void* arc = owner.control.connector.getMyArcIdentifier();
    EXPECT_EQ(arc, static_cast<void*>(static_cast<DVMNode*>(first.get())));
    EXPECT_EQ(owner.control.connector.getMyArcIdentifier(), arc);
    EXPECT_NE(other.control.connector.getMyArcIdentifier(), arc);
}

TEST(BusMapperControl, NodeListsNeedBothCollectionsFilled) {
    auto mapper = makeMapper<1, 1>();
    MapperOwner owner(*mapper);
    // Placeholder record with id 7. The two output lists start with one and two of them, so the
    // checks can tell a list that was left alone from one that was cleared or refilled.
    const DVMNodeRecord marker{nullptr, nullptr, 7, 0, false};
    std::vector<DVMNodeRecord> upstream{marker};
    std::vector<DVMNodeRecord> downstream{marker, marker};
    auto& query = owner.control.connector.getDVMNodesCanSendTo;

    // Sets the flag by hand in place of a discovery run. With only one of the two collections
    // initialised the query must return false and leave both output lists as they were.
    mapper->upstream_dvm_nodes.initialised = true;
    EXPECT_FALSE(query(upstream, downstream));
    EXPECT_EQ(upstream.size(), 1u);
    EXPECT_EQ(downstream.size(), 2u);

    mapper->downstream_dvm_nodes.initialised = true;
    // The query replaces the content of the lists and does not append: upstream still has one
    // record, now with id 5 in place of 7, and the two downstream placeholders vanish because the
    // mapper's downstream collection is empty.
    mapper->upstream_dvm_nodes.records = {{mapper.get(), nullptr, 5, 0, true}};
    EXPECT_TRUE(query(upstream, downstream));
    ASSERT_EQ(upstream.size(), 1u);
    EXPECT_EQ(upstream[0].id, 5u);
    EXPECT_TRUE(upstream[0].upstream);
    EXPECT_TRUE(downstream.empty());
}

TEST(BusMapperControl, InjectedSnoopsLeaveByTheirSlavePort) {
    auto mapper = makeMapper<3, 5>(terminateAll());
    MapperOwner owner(*mapper);
    MapperUpstream first(mapper->slavePort(0));
    MapperUpstream last(mapper->slavePort(2));
    ACE::SnoopRequest request{};
    auto& c = owner.control.connector;

    // Without a port index the request leaves by slave port 0. The bool is handed through
    // unchanged, and the owner's test further down shows it to be true for debug snoops.
    c.injectSnoopRequest(&request, false);
    c.injectSnoopRequest(&request, true);
    c.injectSnoopRequestOnUpstreamPort(2, &request, true);
    using Snoops = std::vector<std::pair<ACE::SnoopRequest*, bool>>;
    EXPECT_EQ(first.snoops, (Snoops{{&request, false}, {&request, true}}));
    EXPECT_EQ(last.snoops, (Snoops{{&request, true}}));
}

TEST(BusMapperControl, InjectionOnAPortPastTheLastSendsNothingAndReportsIt) {
    auto mapper = makeMapper<1, 2>();
    MapperOwner owner(*mapper);
    MapperParent parent(*mapper);
    MapperUpstream upstream(mapper->slavePort(0));
    ACE::SnoopRequest request{};
    // The mapper has one slave port, so index 1 is the first invalid one.
    owner.control.connector.injectSnoopRequestOnUpstreamPort(1, &request, false);
    EXPECT_TRUE(upstream.snoops.empty());
    using Messages = std::vector<std::pair<std::string, int>>;
    // Expects exactly one message, compared with its full text, the component path in front and
    // the accompanying number.
    EXPECT_EQ(
        parent.messages,
        (Messages{{"board.mapper: injectSnoopRequestOnUpstreamPort: slave port index 1 is out of range (1 "
                   "slave ports); the snoop request is dropped",
                   -1}}));
}

TEST(BusMapperControl, HandledSnoopsOfEveryMasterPortReachTheOwner) {
    auto mapper = makeMapper<1, 2>({{"handling_of_upstream_snoop_requests", "handle"}});
    MapperOwner owner(*mapper);
    MapperUpstream upstream(mapper->slavePort(0));
    ACE::SnoopRequest request{};
    for (uint32_t j = 0; j < 2; ++j) {
        // A new bus for each master port, gone at the end of the pass. Calls on its connector
        // reach the mapper from below, the direction from which snoops arrive.
        Bus downstream;
        mapper->masterPort(j).connectTo(&downstream);
        downstream.connector.aceSnoopRequest(&request);
        downstream.connector.debugACESnoopRequest(&request);
    }
    using Snoops = std::vector<std::pair<ACE::SnoopRequest*, bool>>;
    // Two calls on each of two ports give four entries, in call order, with true marking the debug
    // variant. In "handle" mode they stop at the owner, which is why upstream must stay empty.
    EXPECT_EQ(owner.snoops,
              (Snoops{{&request, false}, {&request, true}, {&request, false}, {&request, true}}));
    EXPECT_TRUE(upstream.snoops.empty());
}

}  // namespace
}  // namespace qfx::testing
