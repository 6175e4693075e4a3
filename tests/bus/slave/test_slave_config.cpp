// The configuration record's defaults, and each setter raising its own flag.
#include "bus/slave/slave_config.h"

#include <gtest/gtest.h>

namespace {

using qfx::slave_config_t;

using Setter = void (slave_config_t::*)();
using Flag = uint8_t slave_config_t::*;

// One row pairs a setter with the flag byte it must raise; the name only labels failures.
struct SetterCase {
    const char* name;
    Setter setter;
    Flag flag;
};

// Both tests walk this table, so adding a row here puts a new setter under both checks.
const SetterCase kSetters[] = {
    {"setAtomicsDownstream", &slave_config_t::setAtomicsDownstream, &slave_config_t::atomicsDownstream},
    {"enableAtomicOperations", &slave_config_t::enableAtomicOperations, &slave_config_t::atomicOperations},
    {"setBridgeFlag", &slave_config_t::setBridgeFlag, &slave_config_t::bridge},
    {"setExclusivesDownstream", &slave_config_t::setExclusivesDownstream,
     &slave_config_t::exclusivesDownstream},
    {"setTrackedMemory", &slave_config_t::setTrackedMemory, &slave_config_t::trackedMemory},
};

TEST(SlaveConfig, DefaultsServeTheStandardClassesWithNoFlagSet) {
    const slave_config_t config;
    EXPECT_EQ(config.requestClassMask, 0x00C5F83Fu);
    for (const SetterCase& c : kSetters) EXPECT_EQ(config.*c.flag, 0) << c.name;
}

TEST(SlaveConfig, EachSetterRaisesOnlyItsFlag) {
    for (const SetterCase& c : kSetters) {
        // A fresh record for each setter keeps a flag raised by an earlier one from showing here.
        slave_config_t config;
        (config.*c.setter)();
        EXPECT_EQ(config.requestClassMask, 0x00C5F83Fu) << c.name;
        // Rows are told apart by address, which works because both loops hold references into the
        // same table: with c at setBridgeFlag, the flags must read 0, 0, 1, 0, 0.
        for (const SetterCase& other : kSetters)
            EXPECT_EQ(config.*other.flag, &other == &c ? 1 : 0) << c.name << " -> " << other.name;
    }
}

}  // namespace
