// The bus map: the finishing step after discovery and the process-wide
// objects behind the map and the discovery mutex.
#include <pthread.h>

#include "bus/topology/bus_process_objects.h"
#include "runtime/singleton_registry.h"
#include "tests/bus/topology/bus_map_fixture.h"

namespace bus_topology_test {
namespace {

using qfx::BusNode;
using Nodes = std::vector<BusNode*>;

using FinaliseTest = BusMapTest;

// One node has a link that leads nowhere and another has no link at all; both are dropped. The
// list does not own its nodes, so the dropped one can still be asked for its link.
TEST_F(FinaliseTest, NodesWithoutALinkToANodeLeaveTheListButStayValid) {
    qfx::MasterBusNode master;
    qfx::MasterBusNode unbound;
    qfx::MapperBusNode lonely;
    qfx::SlaveBusNode slave;
    link(&master, &slave);
    qfx::BusLink& nowhere = link(&unbound, nullptr);

    qfx::BusMapSingleton::finalise();

    EXPECT_EQ(listed(), (Nodes{&master, &slave}));
    ASSERT_EQ(unbound.numDownstreamLinks(), 1u);
    EXPECT_EQ(unbound.downstreamLink(0), &nowhere);
}

// The cache listed first survives, here c1 because it was built first. The links of c2 are moved
// by rewriting their ends: m2 to c2 becomes m2 to c1, and c2 to slave becomes c1 to slave. That
// leaves c2 without links, and it drops off the list.
TEST_F(FinaliseTest, FirstCacheOfANameTakesOverTheLinksOfTheSecond) {
    qfx::MasterBusNode m1;
    qfx::CacheBusNode c1;
    qfx::MasterBusNode m2;
    qfx::CacheBusNode c2;
    qfx::SlaveBusNode slave;
    c1.setName("l2", false);
    c2.setName("l2", false);
    link(&m1, &c1);
    link(&m2, &c2);
    qfx::BusLink& out = link(&c2, &slave);

    qfx::BusMapSingleton::finalise();

    EXPECT_EQ(listed(), (Nodes{&m1, &c1, &m2, &slave}));
    EXPECT_EQ(upstreamOf(c1), (Nodes{&m1, &m2}));
    EXPECT_EQ(downstreamOf(c1), Nodes{&slave});
    EXPECT_EQ(downstreamOf(m2), Nodes{&c1});
    EXPECT_EQ(out.from, &c1);
    EXPECT_EQ(upstreamOf(slave), Nodes{&c1});
    EXPECT_EQ(c2.numUpstreamLinks() + c2.numDownstreamLinks(), 0u);
}

// Here the merge crosses kinds: a bridge and a master of equal name become one node, and the
// bridge is the one kept. Two separate pieces, mapper to bridge and master to slave, thereby join
// into one path.
TEST_F(FinaliseTest, BridgeAbsorbsTheMasterNodeOfItsName) {
    qfx::MapperBusNode mapper;
    qfx::BridgeBusNode bridge;
    qfx::MasterBusNode master;
    qfx::SlaveBusNode slave;
    bridge.setName("top.bridge", false);
    master.setName("top.bridge", false);
    link(&mapper, &bridge);
    qfx::BusLink& out = link(&master, &slave);

    qfx::BusMapSingleton::finalise();

    EXPECT_EQ(listed(), (Nodes{&mapper, &bridge, &slave}));
    EXPECT_EQ(out.from, &bridge);
    EXPECT_EQ(downstreamOf(bridge), Nodes{&slave});
    EXPECT_EQ(upstreamOf(bridge), Nodes{&mapper});
    EXPECT_EQ(upstreamOf(slave), Nodes{&bridge});
    EXPECT_EQ(master.numDownstreamLinks(), 0u);
}

// Links that become duplicates or lead back to the target are kept in the
// map but listed nowhere twice and never at the target alone.
TEST_F(FinaliseTest, MergingKeepsOneLinkPerPeerAndNoneToItself) {
    qfx::MasterBusNode master;
    qfx::CacheBusNode c1;
    qfx::CacheBusNode c2;
    c1.setName("l3", false);
    c2.setName("l3", false);
    qfx::BusLink& kept = link(&master, &c1);
    qfx::BusLink& twin = link(&master, &c2);
    qfx::BusLink& between = link(&c1, &c2);

    qfx::BusMapSingleton::finalise();

    EXPECT_EQ(listed(), (Nodes{&master, &c1}));
    // Once c2 is replaced by c1, the twin link repeats the kept one and the link between the
    // caches starts and ends at c1. Both records get their new ends but appear in no node's list.
    EXPECT_EQ(twin.to, &c1);
    EXPECT_EQ(between.from, &c1);
    EXPECT_EQ(between.to, &c1);
    ASSERT_EQ(master.numDownstreamLinks(), 1u);
    EXPECT_EQ(master.downstreamLink(0), &kept);
    ASSERT_EQ(c1.numUpstreamLinks(), 1u);
    EXPECT_EQ(c1.upstreamLink(0), &kept);
    EXPECT_EQ(c1.numDownstreamLinks(), 0u);
}

TEST(BusProcessObjects, MapAndDiscoveryMutexAreTheRegisteredObjects) {
    qfx::BusMapSingleton& map = qfx::BusMapSingleton::instance();
    EXPECT_EQ(&qfx::BusMapSingleton::instance(), &map);
    // The registry key is the type's name as the Itanium C++ ABI mangles it, with 15 as the length
    // of the class name. Every copy of the code must use the same key to find the same object.
    EXPECT_EQ(findSingleton("N2qfx15BusMapSingletonE", false), &map);

    MutexHandle* mutex = qfx::busDiscoveryMutex();
    ASSERT_NE(*mutex, nullptr);
    EXPECT_EQ(qfx::busDiscoveryMutex(), mutex);
    // The registry holds the mutex handle itself, while busDiscoveryMutex returns a pointer to a
    // variable with that handle. Comparisons with the registry therefore need the dereference.
    EXPECT_EQ(findSingleton("17BusDiscoveryMutex", false), *mutex);
    NamedLockGuard held(mutex, "");
    EXPECT_EQ(tryLockMutex(mutex), EBUSY);
}

}  // namespace
}  // namespace bus_topology_test
