// A transaction generator over a byte memory of its own, for the channel
// engine's steps without a bus: it records every sized read and write
// (with the value moved) and fails accesses inside a chosen range.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "bus/master/transaction_generator.h"

namespace dmac_test {

// One successful access as the tests compare it. The size is in bytes, not the log2 a generator
// call takes, and the value has the lowest address in its low byte.
struct GeneratorAccess {
    bool write = false;
    uint32_t address = 0;
    uint32_t size = 0;
    uint32_t value = 0;

    bool operator==(const GeneratorAccess& other) const {
        return write == other.write && address == other.address && size == other.size && value == other.value;
    }
};

// Lets a failed comparison print readable accesses, such as R4@0x100=0x3020100. The size goes out
// before the switch to hex, and decimal is restored for whatever is printed next.
inline std::ostream& operator<<(std::ostream& out, const GeneratorAccess& a) {
    return out << (a.write ? "W" : "R") << a.size << "@0x" << std::hex << a.address << "=0x" << a.value
               << std::dec;
}

// Accesses pass through admits first, and a refused one returns false with neither data moved nor
// an entry logged, so the log lists successful transfers in the order they were made.
class FakeGenerator final : public qfx::TransactionGenerator {
public:
    explicit FakeGenerator(uint32_t bytes = 0x10000) : memory(bytes) {}

    // Accesses touching [first, last] fail and move no data.
    void failRange(uint32_t first, uint32_t last) {
        // One range is held at a time: a second call replaces the first, and both ends are
        // included.
        failing_ = true;
        failFirst_ = first;
        failLast_ = last;
    }
    // Test set-up and inspection go straight to the memory: they are not logged and ignore the
    // failing range. The caller keeps address + 4 within the memory, since nothing is checked
    // here.
    void store32(uint32_t address, uint32_t value) { std::memcpy(&memory[address], &value, 4); }
    uint32_t load32(uint32_t address) const {
        uint32_t value;
        std::memcpy(&value, &memory[address], 4);
        return value;
    }

    bool read(uint64_t address, int32_t size, uint8_t* data, bool, uint8_t*) override {
        // The size argument is a log2, so 0, 1 and 2 stand for 1, 2 and 4 bytes. It must not
        // exceed 2, because valueOf gathers the bytes into 32 bits.
        const uint32_t bytes = 1u << size;
        if (!admits(address, bytes)) return false;
        std::memcpy(data, &memory[address], bytes);
        accesses.push_back({false, static_cast<uint32_t>(address), bytes, valueOf(data, bytes)});
        return true;
    }
    bool write(uint64_t address, int32_t size, uint8_t* data, bool, uint8_t*) override {
        const uint32_t bytes = 1u << size;
        if (!admits(address, bytes)) return false;
        std::memcpy(&memory[address], data, bytes);
        accesses.push_back({true, static_cast<uint32_t>(address), bytes, valueOf(data, bytes)});
        return true;
    }

    std::vector<uint8_t> memory;
    std::vector<GeneratorAccess> accesses;

    // Nothing else of a generator is used by the engine.
    bool requestDirectAccess(bool, const qfx::TransactionAttributes&, qfx::RequestContext&, uint64_t,
                             qfx::DirectAccessResult*) override {
        // Direct access is denied, which leaves read and write as the ways to the memory.
        return false;
    }
    bool requestDirectAccessWithExtension(bool, const qfx::TransactionAttributes&, qfx::RequestContext&,
                                          uint64_t, qfx::DirectAccessResult*,
                                          qfx::UserPayloadBase*) override {
        return false;
    }
    void setBusMasterObserver(qfx::BusMasterObserver*) override {}
    void reportDeadlock(bool, bool, bool) override {}
    void setPrivileged(bool) override {}
    void setInstruction(bool) override {}
    void setNonSecure(bool) override {}
    void setSecurity(uint32_t) override {}
    void setLocked(bool) override {}
    void setExclusive(bool) override {}
    void setAttributes(const qfx::TransactionAttributes&) override {}
    uint32_t getUserId() override { return 0; }
    void setUserId(uint32_t) override {}
    void setMasterId(uint32_t) override {}
    bool lastAccessGranted() override { return false; }
    void setLatency(uint64_t) override {}
    uint64_t getLatency() override { return 0; }
    // The tagged and burst forms fail without logging, so a caller that turned to them would miss
    // its entries in the expected access lists.
    bool readWithTags(uint64_t, int32_t, uint8_t*, uint8_t*, uint8_t*) override { return false; }
    bool writeWithTags(uint64_t, int32_t, uint8_t*, uint8_t*, uint8_t*) override { return false; }
    bool readBurst(uint64_t, uint8_t*, int32_t, uint32_t, bool, uint8_t*) override { return false; }
    bool writeBurst(uint64_t, uint8_t*, int32_t, uint32_t, bool, uint8_t*) override { return false; }

private:
    bool admits(uint64_t address, uint32_t bytes) const {
        // The sum is taken in 64 bits, so a 32-bit address near its upper limit does not wrap
        // round to the start of the memory.
        if (address + bytes > memory.size()) return false;
        // Two spans overlap unless one ends before the other begins. With 0x804 to 0x807 failing,
        // a word at 0x800 ends at 0x803 and passes, and one at 0x808 starts beyond it and passes
        // too.
        return !failing_ || address + bytes - 1 < failFirst_ || address > failLast_;
    }
    static uint32_t valueOf(const uint8_t* data, uint32_t bytes) {
        // Starting from zero matters for narrow accesses, where the copy fills only the low bytes.
        uint32_t value = 0;
        std::memcpy(&value, data, bytes);
        return value;
    }

    bool failing_ = false;
    uint64_t failFirst_ = 0;
    uint64_t failLast_ = 0;
};

}  // namespace dmac_test
