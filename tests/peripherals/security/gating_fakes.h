// What a bus mapper hands a gating, without a mapper: a remap request under
// decision and a decided route's downstream handler.
#pragma once

#include <cstdint>

#include "bus/interconnect/remap_request.h"

namespace security_test {

// A read request at `address` whose intermediary word holds a marker.
struct FakeRequest : qfx::RemapRequest {
    explicit FakeRequest(uint64_t address, uint32_t masterId = 0)
        : RemapRequest(attributesOf(masterId), address, 0, true) {
        intermediary_context = 77;
    }
    qfx::CapturedTransaction* captureTransaction() override { return nullptr; }
    void completeTransaction(const qfx::Tx_Result&) override {}

    static qfx::TransactionAttributes attributesOf(uint32_t masterId) {
        qfx::TransactionAttributes attributes;
        attributes.masterId = masterId;
        return attributes;
    }
};

// The route's handler with attribute flags `flags`: answers forwarded
// accesses with `result`, counting them.
class FakeDownstream : public qfx::RemapContextTransactionGenerator {
public:
    explicit FakeDownstream(uint32_t flags)
        : RemapContextTransactionGenerator(qfx::RemapRequestAttributes{}, attributesWith(flags)) {}

    qfx::Tx_Result forwardTransaction(uint64_t, qfx::RequestRecord*, bool passGrant) override {
        ++forwards;
        grantPassed = passGrant;
        return result;
    }
    void acquire() override {}
    void release() override {}

    qfx::Tx_Result result{qfx::Tx_Result::OK};
    int forwards = 0;
    bool grantPassed = false;

private:
    static qfx::TransactionAttributes attributesWith(uint32_t flags) {
        qfx::TransactionAttributes attributes;
        attributes.flags = flags;
        return attributes;
    }
};

}  // namespace security_test
