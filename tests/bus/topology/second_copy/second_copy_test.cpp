// A second copy of the bus library in the process finds the bus map and the
// discovery mutex that the first copy registered, and uses them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>

#include "bus/topology/bus_map.h"
#include "bus/topology/bus_process_objects.h"

namespace bus_topology_test {
namespace {

// The template argument is a function type, so lookUp<int()> gives an int (*)(). A missing symbol
// comes back as null, which is why the test checks all four pointers before it calls through them.
template <typename Function>
Function* lookUp(void* library, const char* name) {
    return reinterpret_cast<Function*>(dlsym(library, name));
}

TEST(BusTopology, ASecondCopyOfTheCodeSharesTheBusMapAndDiscoveryMutex) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a second sanitizer runtime cannot be loaded into another namespace";
#endif
    // Both nodes join the map when they are built, so the expected count is not zero and an empty
    // map private to the copy would fail the comparison.
    qfx::MasterBusNode master;
    qfx::SlaveBusNode slave;
    void* copy = dlmopen(LM_ID_NEWLM, ZRK_BUS_TOPOLOGY_SECOND_COPY, RTLD_NOW);
    ASSERT_NE(copy, nullptr) << dlerror();
    auto* busMap = lookUp<void*()>(copy, "second_copy_bus_map");
    auto* nodeCount = lookUp<std::size_t()>(copy, "second_copy_node_count");
    auto* discoveryMutex = lookUp<void*()>(copy, "second_copy_discovery_mutex");
    auto* tryDiscoveryLock = lookUp<int()>(copy, "second_copy_try_discovery_lock");
    ASSERT_TRUE(busMap && nodeCount && discoveryMutex && tryDiscoveryLock);

    EXPECT_EQ(busMap(), &qfx::BusMapSingleton::instance());
    EXPECT_EQ(nodeCount(), qfx::BusMapSingleton::numNodes());
    EXPECT_EQ(discoveryMutex(), *qfx::busDiscoveryMutex());
    {
        // The braces limit the lock to one check. A mutex private to the copy would answer 0 here
        // instead of EBUSY.
        NamedLockGuard held(qfx::busDiscoveryMutex(), "");
        EXPECT_EQ(tryDiscoveryLock(), EBUSY);
    }
    EXPECT_EQ(tryDiscoveryLock(), 0);
}

}  // namespace
}  // namespace bus_topology_test
