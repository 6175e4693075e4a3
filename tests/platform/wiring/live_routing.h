// A test master's accesses along a live composite's routing, checked against
// a map transcribed apart from the wiring rows: a memory keeps a word written
// at the address the map gives, and any other slave answers a read as it
// answers the same read sent straight to its port.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "bus/master/bus_master_factory.h"
#include "framework/component/component_base.h"

namespace wiring_test {

// A privileged, secure master whose accesses enter at one slave port.
class TestMaster {
public:
    explicit TestMaster(loom::Port* entry);
    // An access of 2^size bytes.
    qfx::Tx_Result access(bool read, uint64_t address, uint32_t& value, int32_t size = 2);

private:
    qfx::BusMasterImpl master_{"test:master", nullptr};
    std::unique_ptr<qfx::RandomContextTransactionGenerator> generator_;
};

// The word at `at` of the RAM device `memory`, read through its debug memory.
uint32_t ramWord(loom::ComponentBase* memory, uint64_t at);

// The first, middle and last word of the range.
std::array<uint64_t, 3> probedWords(uint64_t low, uint64_t high);

// An access at `address` that the map sends to the slave port `port` of
// `slave` at `at`: a RAM device keeps the word written, another slave
// answers the read (result and value) as it does straight at its port.
void expectReaches(TestMaster& master, uint64_t address, loom::ComponentBase* slave, const std::string& port,
                   uint64_t at);

}  // namespace wiring_test
