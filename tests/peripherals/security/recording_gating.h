// A gating whose hooks follow one simple rule and record every call: a
// non-secure access to a gate-0 block is a reported violation, a secure
// access to a gate-1 block is refused silently, the rest pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "peripherals/security/mem_gating.h"

namespace security_test {

struct HookCall {
    std::string hook;
    bool nonSecure;
    uint8_t path;
    bool gate;
    const qfx::RemapRequest* request = nullptr;
};

class RecordingGating final : public ZRK_TQB2_Tessel_Z44_UVO_NMS::MemGating {
public:
    bool isViolation(bool nonSecure, uint8_t path, bool gate) override {
        calls.push_back({"isViolation", nonSecure, path, gate});
        return nonSecure && !gate;
    }
    bool isPermitted(bool nonSecure, uint8_t path, bool gate) override {
        calls.push_back({"isPermitted", nonSecure, path, gate});
        return nonSecure == gate;
    }
    void reportViolation(qfx::RemapRequest* request, bool nonSecure, uint8_t path, bool gate) override {
        calls.push_back({"reportViolation", nonSecure, path, gate, request});
    }
    bool useErrorResponse(bool) override { return errorResponse; }

    // The gate bit the last decision found.
    bool lastGate() const { return calls.front().gate; }
    bool reported() const {
        for (const HookCall& call : calls)
            if (call.hook == "reportViolation") return true;
        return false;
    }

    std::vector<HookCall> calls;
};

// Block size and table in one step; wordSpan follows the block size.
inline void useBlocks(RecordingGating& gating, uint32_t blockSize, std::vector<uint32_t> words) {
    gating.lutEnabled = true;
    gating.blockSize = blockSize;
    gating.wordSpan = 32 * blockSize;
    gating.lut = std::move(words);
}

}  // namespace security_test
