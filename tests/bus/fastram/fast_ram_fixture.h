// Fakes for fast RAM tests: a fast RAM of the test's own made from a
// configuration text, a user that records what the fast RAM tells it and
// hands out platform memory on request, and a notification target.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bus/fastram/fast_ram.h"
#include "runtime/system_helpers.h"
#include "tests/support/scratch_path.h"

namespace fastram_test {

// Writes `text` to a file of this test's own and returns its path.
inline std::string writeConfiguration(const std::string& text) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = zrk_test::scratchPath(std::string("fastram_") + test->test_suite_name() + "_" +
                                                   test->name() + ".cfg");
    std::ofstream(path) << text;
    return path;
}

// A fresh, unshared fast RAM configured by `text`.
inline std::unique_ptr<FastRAM::BusMaster> makeFastRam(const std::string& text) {
    return std::make_unique<FastRAM::BusMaster>(writeConfiguration(text).c_str());
}

// 64 MiB of zero-filled host memory standing in for a memory device's.
class PlatformMemory {
public:
    PlatformMemory() : bytes_(static_cast<uint8_t*>(allocatePages(FastRAM::kSlabSize, kPagesReadWrite))) {}
    ~PlatformMemory() { freePages(bytes_, FastRAM::kSlabSize); }
    PlatformMemory(const PlatformMemory&) = delete;
    PlatformMemory& operator=(const PlatformMemory&) = delete;
    uint8_t* bytes() const { return bytes_; }

private:
    uint8_t* bytes_;
};

// Records every call into `log` as "<name> <call> <hex address>".
class FakeUser : public FastRAM::DMI::Master {
public:
    FakeUser(std::string name, std::vector<std::string>& log)
        : Master(true), name_(std::move(name)), log_(log) {}

    uint8_t* getPlatformDMI(uint64_t slabBase, uint64_t size) override {
        record("getPlatformDMI", slabBase);
        EXPECT_EQ(size, FastRAM::kSlabSize);
        return grant;
    }
    void revokeDMI(uint64_t address, uint64_t size) override {
        record("revokeDMI", address);
        EXPECT_EQ(size, FastRAM::kPageSize);
    }
    void pageWatched(uint64_t address, uint64_t size) override {
        record("pageWatched", address);
        EXPECT_EQ(size, FastRAM::kPageSize);
    }

    // What getPlatformDMI answers.
    uint8_t* grant = nullptr;

private:
    void record(const char* call, uint64_t address) {
        char text[96];
        std::snprintf(text, sizeof text, "%s %s %lx", name_.c_str(), call, address);
        log_.push_back(text);
    }

    std::string name_;
    std::vector<std::string>& log_;
};

}  // namespace fastram_test
