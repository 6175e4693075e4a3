/*
 * Drives the exclusive monitor through a test rig and checks which stores succeed, which monitors
 * are cleared and what is traced. Most cases sit in one table: a set-up step builds monitor state,
 * the events so far are drained, and a last step is judged by its result and the events it adds.
 * The later tests look past the bus result, at memory contents, the count of entries in use, the
 * debug view, the remap decision and the cached write routes that an exclusive load must revoke. A
 * load has to come before the store that relies on it, because the store is decided by the entry
 * the load left behind.
 */
#include <gtest/gtest.h>

#include <functional>

#include "bus/exclusive/exclusive_snooper.h"
#include "tests/bus/exclusive/monitor_fixture.h"

namespace qfx::testing {
namespace {

using Events = std::vector<std::string>;
using Config = ExclusiveMonitor::Configuration;

// The argument is an exponent: 6 gives blocks of 64 bytes, so 0x100 and 0x13C share a block, while
// the default of 0 watches single bytes.
Config withGranule(uint32_t log2) {
    Config config;
    config.setGranule(log2);
    return config;
}

// Each scenario runs against a fresh monitor and checks the events of its
// last step (earlier steps' events are dropped as the steps go).
struct Scenario {
    const char* name;
    Config config;
    // Events raised here are thrown away before the last step, so a scenario lists only what its
    // last step causes.
    std::function<void(MonitorRig&)> setUp;
    std::function<Tx_Result(MonitorRig&)> last;
    // Kept as the bare code and wrapped in a Tx_Result when compared.
    Tx_Result::Code result;
    Events events;
};

Config clearSameMaster() {
    Config config;
    config.clear_on_store_from_same_master = true;
    return config;
}
// With nonExclStores false, the width has to match for exclusive stores alone, and an ordinary
// store of another width still clears the monitor.
Config matchWidth(bool nonExclStores) {
    Config config;
    config.match_access_width = true;
    config.apply_access_width_criteria_to_non_excl_stores = nonExclStores;
    return config;
}
// The entry then survives its own successful store, so one load can serve several exclusive
// stores.
Config keepOnSuccess() {
    Config config;
    config.clear_on_stex_success = false;
    return config;
}
Config keepOnOwnAtomic() {
    Config config;
    config.clear_on_atomic_from_same_master = false;
    return config;
}

// The atomic is issued as a read, so the rig traces it under the LDREX label although it is judged
// as an atomic.
Tx_Result farAtomicRead(MonitorRig& rig, uint32_t master, uint64_t address) {
    Access a{master, address, true};
    a.atomicKind = attr::ATOMIC_FAR;
    return rig.access(a);
}

// Expected events are in order: what happens to the monitors comes first, the trace line of the
// access itself last. In that line EXOKAY marks an exclusive success, and a failed exclusive store
// is traced as OK although the master receives EXCL_ABORT.
TEST(ExclusiveMonitor, EdgeCases) {
    const Scenario scenarios[] = {
        {"second master's store fails after the first succeeds",
         {},
         [](MonitorRig& r) {
             // Master 1's store clears both entries. Master 2 then holds no monitor at all, so its
             // store fails without an ExclusiveStoreFail event, just with the trace line.
             r.ldrex(1, 0x100);
             r.ldrex(2, 0x100);
             r.strex(1, 0x100);
         },
         [](MonitorRig& r) { return r.strex(2, 0x100); },
         EXCL_ABORT,
         {"STREX:2:OK"}},
        {"first master's store clears the other",
         {},
         [](MonitorRig& r) {
             r.ldrex(1, 0x100);
             r.ldrex(2, 0x100);
         },
         [](MonitorRig& r) { return r.strex(1, 0x100); },
         OK,
         {"1:ExclusiveStoreSuccess", "2:ExclusiveStoreSuccessOther", "STREX:1:EXOKAY"}},
        {"load X then Y keeps one entry; store to X fails and clears",
         {},
         [](MonitorRig& r) {
             // A master has one entry, so the second load moves it from 0x100 to 0x200. The store
             // to 0x100 then misses, and by default that mismatch also clears the entry.
             r.ldrex(1, 0x100);
             r.ldrex(1, 0x200);
         },
         [](MonitorRig& r) { return r.strex(1, 0x100); },
         EXCL_ABORT,
         {"1:ExclusiveStoreFail", "STREX:1:OK"}},
        {"byte granule: store to X+1 leaves X",
         {},
         [](MonitorRig& r) { r.ldrex(1, 0x100); },
         [](MonitorRig& r) { return r.store(2, 0x101); },
         OK,
         {"STORE:2:OK"}},
        {"64-byte granule: store in the block clears",
         withGranule(6),
         [](MonitorRig& r) { r.ldrex(1, 0x100); },
         [](MonitorRig& r) { return r.store(2, 0x13C); },
         OK,
         {"1:StoreOther", "STORE:2:OK"}},
        {"own store keeps the monitor by default",
         {},
         [](MonitorRig& r) { r.ldrex(1, 0x100); },
         [](MonitorRig& r) { return r.store(1, 0x100); },
         OK,
         {"STORE:1:OK"}},
        {"own store clears with clear_on_store_from_same_master",
         clearSameMaster(),
         [](MonitorRig& r) { r.ldrex(1, 0x100); },
         [](MonitorRig& r) { return r.store(1, 0x100); },
         OK,
         {"1:StoreSame", "STORE:1:OK"}},
        {"non-secure store leaves a secure monitor and its page unwatched",
         {},
         [](MonitorRig& r) { r.ldrex(1, 0x100); },
         [](MonitorRig& r) {
             // The fields are master, address, read, exclusive, log2 of the width, and attribute
             // flags. The secure state counts like an address bit, so this store differs from the
             // secure entry at 0x100. Even the STORE trace line is absent.
             return r.access({2, 0x100, false, false, 2, attr::NON_SECURE});
         },
         OK,
         {}},
        {"width matching: 4-byte strex after 8-byte ldrex fails",
         matchWidth(true),
         [](MonitorRig& r) { r.ldrex(1, 0x100, 3); },
         [](MonitorRig& r) { return r.strex(1, 0x100, 2); },
         EXCL_ABORT,
         {"1:ExclusiveStoreFail", "STREX:1:OK"}},
        {"width matching applied to stores: other width keeps",
         matchWidth(true),
         [](MonitorRig& r) { r.ldrex(1, 0x100, 3); },
         [](MonitorRig& r) { return r.store(2, 0x100, 2); },
         OK,
         {"STORE:2:OK"}},
        {"width matching not applied to stores: clears",
         matchWidth(false),
         [](MonitorRig& r) { r.ldrex(1, 0x100, 3); },
         [](MonitorRig& r) { return r.store(2, 0x100, 2); },
         OK,
         {"1:StoreOther", "STORE:2:OK"}},
        {"ninth master evicts entry 0",
         {},
         [](MonitorRig& r) {
             // Eight masters fill the default table of eight entries, at distinct addresses so
             // that no load disturbs another. The next master finds no open entry and must evict
             // one.
             for (uint32_t m = 1; m <= 8; ++m) r.ldrex(m, 0x100 * m);
         },
         [](MonitorRig& r) { return r.ldrex(9, 0x900); },
         OK,
         {"1:Evicted", "9:ExclusiveLoad", "LDREX:9:EXOKAY"}},
        {"tenth master evicts entry 1",
         {},
         [](MonitorRig& r) {
             // The ninth load has already replaced entry 0 and moved the eviction index to 1, so
             // the tenth load pushes out master 2. Master ids are traced in hexadecimal, hence "a"
             // for 10.
             for (uint32_t m = 1; m <= 9; ++m) r.ldrex(m, 0x100 * m);
         },
         [](MonitorRig& r) { return r.ldrex(10, 0xA00); },
         OK,
         {"2:Evicted", "a:ExclusiveLoad", "LDREX:a:EXOKAY"}},
        {"clear_on_stex_success off: second strex succeeds",
         keepOnSuccess(),
         [](MonitorRig& r) {
             // The first store succeeds and leaves the entry in place. With the default setting
             // the second store would find no monitor and fail.
             r.ldrex(1, 0x100);
             r.strex(1, 0x100);
         },
         [](MonitorRig& r) { return r.strex(1, 0x100); },
         OK,
         {"STREX:1:EXOKAY"}},
        {"own far atomic clears by default",
         {},
         [](MonitorRig& r) { r.ldrex(1, 0x100); },
         [](MonitorRig& r) { return farAtomicRead(r, 1, 0x100); },
         OK,
         {"1:FarAtomic", "LDREX:1:EXOKAY"}},
        {"own far atomic keeps with the flag off",
         keepOnOwnAtomic(),
         [](MonitorRig& r) { r.ldrex(1, 0x100); },
         [](MonitorRig& r) { return farAtomicRead(r, 1, 0x100); },
         OK,
         {"LDREX:1:EXOKAY"}},
        {"strex without a monitor fails and is traced OK",
         {},
         [](MonitorRig&) {},
         [](MonitorRig& r) { return r.strex(1, 0x100); },
         EXCL_ABORT,
         {"STREX:1:OK"}},
        {"reset clears every exclusive entry",
         {},
         [](MonitorRig& r) {
             r.ldrex(1, 0x100);
             r.ldrex(2, 0x200);
         },
         [](MonitorRig& r) {
             // A reset is not a bus access and has no result of its own, so OK is returned to fit
             // the signature of the step.
             r.monitor.reset();
             return Tx_Result(OK);
         },
         OK,
         {"1:Reset", "2:Reset"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        // A new rig for each scenario keeps entries and the eviction index from leaking into the
        // next one.
        MonitorRig rig(s.config);
        s.setUp(rig);
        // Called for its side effect: reading the events also empties the list.
        rig.events();
        EXPECT_EQ(s.last(rig), Tx_Result(s.result));
        EXPECT_EQ(rig.events(), s.events);
    }
}

// A table of no entries is rejected by the constructor, so a monitor object with nothing to evict
// cannot come into being.
TEST(ExclusiveMonitor, RefusesAnEmptyTable) {
    Config config;
    config.number_of_monitors = 0;
    EXPECT_THROW(ExclusiveMonitor(config, nullptr), std::invalid_argument);
}

TEST(ExclusiveMonitor, FailedStoreDoesNotReachMemory) {
    MonitorRig rig;
    EXPECT_EQ(rig.strex(1, 0x100), Tx_Result(EXCL_ABORT));
    // The monitor answers the failed store itself. Had it been forwarded, the memory would have
    // counted a call and the byte would no longer be 0.
    EXPECT_EQ(rig.writeMemory.calls, 0);
    EXPECT_EQ(rig.bytes[0x100], 0);
    rig.ldrex(1, 0x100);
    EXPECT_EQ(rig.strex(1, 0x100), Tx_Result(OK));
    // The rig's strex takes no data argument; 0x55 is the byte it writes.
    EXPECT_EQ(rig.bytes[0x100], 0x55);
}

// The count is one more than the index of the highest exclusive entry, not the number of exclusive
// entries. Open entries below the highest are therefore included.
TEST(ExclusiveMonitor, InUseCountFollowsHighestExclusiveEntry) {
    MonitorRig rig;
    // Masters 1, 2 and 3 take entries 0, 1 and 2.
    for (uint32_t m = 1; m <= 3; ++m) rig.ldrex(m, 0x100 * m);
    EXPECT_EQ(rig.impl().inUseCount(), 3u);
    rig.strex(2, 0x200);  // a middle entry: no change
    EXPECT_EQ(rig.impl().inUseCount(), 3u);
    rig.strex(3, 0x300);  // the highest: drops past the open entry 1
    // Entry 2 has just opened and entry 1 was open already, so entry 0 is the highest one left and
    // the count falls from 3 to 1.
    EXPECT_EQ(rig.impl().inUseCount(), 1u);
    rig.ldrex(4, 0x400);  // first open entry below the count is none: entry 1
    EXPECT_EQ(rig.impl().getMasterId(1), 4u);
    EXPECT_EQ(rig.impl().inUseCount(), 2u);
    // Clears are reported in the order they happen, with the master and the address its entry
    // held.
    EXPECT_EQ(rig.cleared, (std::vector<Cleared>{{2, 0x200}, {3, 0x300}}));
}

TEST(ExclusiveMonitor, DebugViewAndGranuleMask) {
    MonitorRig rig(withGranule(6));
    // With a 64-byte granule the low six bits are dropped, so 0x1234 is held as 0x1200.
    // SECURITY_RL must show up as both non-secure and NSE.
    rig.access({7, 0x1234, true, true, 2, attr::SECURITY_RL});
    ExclusiveMonitor::DebugInterface& view = *rig.monitor.getDebugInterface();
    EXPECT_EQ(view.getAddress(0), 0x1200u);
    EXPECT_TRUE(view.isNonSecure(0));
    EXPECT_TRUE(view.isNSE(0));
    EXPECT_TRUE(view.isExclusive(0));
    EXPECT_EQ(view.getMasterId(0), 7u);
    // Index 8 is just past the default table of eight. The view answers false and 0 for it instead
    // of reading beyond the entries.
    EXPECT_FALSE(view.isExclusive(8));
    EXPECT_EQ(view.getAddress(8), 0u);
}

// A watched access has its exclusive flag removed, since the monitor decides it. An access outside
// the configured level or domain, or a debug access, passes with the flag intact for something
// further down to decide.
TEST(ExclusiveMonitor, RemapDecision) {
    struct Case {
        const char* name;
        Config config;
        Access access;
        bool watched;
        bool keepsExclusive;
    };
    Config level1;
    level1.access_level = 1;
    Config level2;
    level2.access_level = 2;
    Config domain1;
    domain1.shareability_domain = 1;
    // The last field of an access holds its memory attributes. In the final row shareability 2
    // exceeds the configured domain 1, so the access is not watched.
    const Case cases[] = {
        {"exclusive load", {}, {1, 0, true, true}, true, false},
        {"ordinary read", {}, {1, 0, true, false}, true, false},
        {"debug exclusive", {}, {1, 0, true, true, 2, 0, attr::DEBUG}, false, true},
        {"level 1, write-back", level1, {1, 0, true, true, 2, 0, 0x5}, false, true},
        {"level 1, write-through", level1, {1, 0, true, true, 2, 0, 0x1}, true, false},
        {"level 2, cacheable", level2, {1, 0, true, true, 2, 0, 0x40}, false, true},
        {"level 2, device", level2, {1, 0, true, true, 2, 0, 0x3}, true, false},
        {"shareability above domain",
         domain1,
         {1, 0, true, true, 2, 0, 2u << attr::LEVEL_SHIFT},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorRig rig(c.config);
        rig.access(c.access);
        EXPECT_EQ(rig.lastRequestWatched, c.watched);
        EXPECT_EQ(rig.lastAttributes.has(attr::EXCLUSIVE), c.keepsExclusive);
    }
}

// A probe must leave no trace: no memory read, no entry taken and no event. Otherwise a mere query
// could give a master a monitor it never asked for.
TEST(ExclusiveMonitor, ProbeOnExclusiveReadIsRefused) {
    MonitorRig rig;
    RequestRecord probe;
    // Zero beats make this request a probe that moves no data.
    probe.beats = 0;
    EXPECT_EQ(rig.access({1, 0x100, true, true}, &probe), Tx_Result(Tx_Result::WONTPREFETCH));
    EXPECT_EQ(rig.readMemory.calls, 0);
    EXPECT_FALSE(rig.impl().isExclusive(0));
    EXPECT_TRUE(rig.events().empty());
}

TEST(ExclusiveMonitor, ExclusiveLoadRevokesOtherMastersCachedWriteRoutes) {
    MonitorRig rig;
    // Master 2 keeps a write route to the page, terminated behind its
    // NonExclSnooper and holding a direct-access grant.
    ExclusiveMonitor::Impl::Snooper& other = rig.impl().snooper(2, 0);
    WriteChannel* route = WriteChannel::create(nullptr, kAttributes);
    // The observer is attached before the route is terminated, so the snooper can file the route
    // under its page.
    route->addEndPointObserver(&other.nonExcl);
    route->terminate(&rig.writeMemory);
    route->directAccess = 1;
    FakeBusMasterObserver master;
    route->addBusMasterObserver(&master);
    // The same for master 1's own route, which its load leaves alone.
    ExclusiveMonitor::Impl::Snooper& own = rig.impl().snooper(1, 0);
    WriteChannel* ownRoute = WriteChannel::create(nullptr, kAttributes);
    ownRoute->addEndPointObserver(&own.nonExcl);
    ownRoute->terminate(&rig.writeMemory);
    ownRoute->directAccess = 1;
    FakeBusMasterObserver ownMaster;
    ownRoute->addBusMasterObserver(&ownMaster);

    rig.access({1, 0x100, true, true, 2});
    // The default granule is one byte, so the revoked range is the single address 0x100 although
    // the load is four bytes wide. Without the revoke, master 2 could write there directly and the
    // monitor would not see it.
    EXPECT_EQ(master.events, (std::vector<std::string>{"revoke 100-100"}));
    // Master 1's own stores do not clear its monitor by default, so its direct route may stay.
    EXPECT_TRUE(ownMaster.events.empty());
    EXPECT_EQ(route->directAccess, 1);  // only part of its range

    route->release();  // the Snooper forgets a channel that goes away
    EXPECT_EQ(other.channelsUnder(0), 0u);
    ownRoute->release();
}

TEST(ExclusiveMonitor, SnooperRefilesRemappedChannel) {
    MonitorRig rig;
    ExclusiveMonitor::Impl::Snooper& snooper = rig.impl().snooper(2, 0);
    WriteChannel* route = WriteChannel::create(nullptr, kAttributes);
    route->addEndPointObserver(&snooper.nonExcl);
    route->terminate(&rig.writeMemory);
    EXPECT_EQ(snooper.channelsUnder(0), 1u);
    // The range moves from page 0 to page 0x1000. The snooper must move its record too, or a later
    // load would look for the route under the wrong page.
    route->remap(0x1000, 0x1FFF, 0x1000);
    EXPECT_EQ(snooper.channelsUnder(0), 0u);
    EXPECT_EQ(snooper.channelsUnder(0x1000), 1u);
    // Invalidating is enough to remove the record; the channel object itself lives on until it is
    // released below.
    route->invalidate();
    EXPECT_EQ(snooper.channelsUnder(0x1000), 0u);
    route->release();
}

}  // namespace
}  // namespace qfx::testing
