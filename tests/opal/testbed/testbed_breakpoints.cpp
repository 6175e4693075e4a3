// The testbed's breakpoints: code breakpoints on its pc, data breakpoints on
// its RAM (space 0; the thread only writes, at 0x100), register breakpoints
// on COUNT, and the condition "minCount". The thread reports their hits as
// they happen and halts after a hit that stops simulation time.
#include <algorithm>

#include <systemc>

#include "opal/core/opal_error_exception.h"
#include "tests/opal/testbed/testbed_component.h"

namespace opal_testbed {

using namespace opal::r0main;

namespace {

constexpr uint64_t kSpaceId = 0;
constexpr uint64_t kCountRscId = 0;
constexpr uint64_t kNoCondition = ~uint64_t{0};
constexpr uint64_t kWriteSize = 4;

// Whether [address, address + size) meets [start, start + length); a size of
// 0 is the address alone.
bool overlaps(uint64_t address, uint64_t size, uint64_t start, uint64_t length) {
    const uint64_t end = address + std::max<uint64_t>(size, 1);
    return address < start + length && start < end;
}

}  // namespace

void TestbedComponent::describeBreakpoints() {
    // The builder routes every breakpoint of the testbed to its fallbacks:
    // no register has an emitter.
    OpalInstanceBuilder& builder = getBuilder(*instance_);
    breakpoints_ = builder.getInstanceBreakpoint();
    builder.setBreakpointSetFallback(this, [](void* self, BreakpointInfo& info) {
        return static_cast<TestbedComponent*>(self)->setBreakpoint(info);
    });
    builder.setBreakpointDeleteFallback(this, [](void* self, const BreakpointInfo& info) {
        return static_cast<TestbedComponent*>(self)->deleteBreakpoint(info);
    });
    breakpoints_->addCondition("minCount", "NumberU64", "Hit only while COUNT is above this value.",
                               {"code", "data"});
}

OpalErrorCode TestbedComponent::setBreakpoint(BreakpointInfo& info) {
    Watch watch{info.bptId, info.type, info.address, info.size, kNoCondition, info.dontStop};
    const auto minCount = info.conditions.find("minCount");
    if (minCount != info.conditions.end()) watch.minCount = minCount->second.getAsU64();
    if (info.type == "code") {
        if (info.spaceId != kSpaceId) return E_error_setting_breakpoint;
    } else if (info.type == "data") {
        const bool inRam = info.address < TestbedState::kRamBytes &&
                           std::max<uint64_t>(info.size, 1) <= TestbedState::kRamBytes - info.address;
        if (info.spaceId != kSpaceId || !inRam) return E_error_setting_breakpoint;
    } else if (info.type != "register" || info.rscId != kCountRscId) {
        return E_error_setting_breakpoint;
    }
    if (info.type != "code") {
        // The thread only writes.
        if (!info.rwMode.empty() && info.rwMode != "w") return E_error_setting_breakpoint;
        info.rwMode = "w";
    }
    watches_.push_back(watch);
    return E_ok;
}

OpalErrorCode TestbedComponent::deleteBreakpoint(const BreakpointInfo& info) {
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(),
                                  [&](const Watch& watch) { return watch.bptId == info.bptId; }),
                   watches_.end());
    return E_ok;
}

void TestbedComponent::reportHits() {
    const uint64_t time = sc_core::sc_time_stamp().value();
    const uint64_t pc = state_.pc;
    const std::vector<uint64_t> written{state_.count};
    // The kinds in the order an iteration causes them; a copy, since a
    // failed action deletes its breakpoint.
    for (const char* kind : {"code", "data", "register"}) {
        const std::vector<Watch> watches = watches_;
        for (const Watch& watch : watches) {
            if (watch.type != kind) continue;
            if (watch.minCount != kNoCondition && state_.count <= watch.minCount) continue;
            if (watch.type == "code") {
                if (!overlaps(watch.address, watch.size, pc, 1)) continue;
                breakpoints_->reportBreakpointHit(watch.bptId, time, pc, kSpaceId);
            } else if (watch.type == "data") {
                if (!overlaps(watch.address, watch.size, TestbedState::kCountOffset, kWriteSize)) continue;
                breakpoints_->reportDataBreakpointHit(watch.bptId, time, pc, kSpaceId,
                                                      TestbedState::kCountOffset, kWriteSize, "w", written);
            } else {
                breakpoints_->reportRegisterBreakpointHit(watch.bptId, time, pc, kSpaceId, "w", written);
            }
            try {
                breakpoints_->handleBreakpointHit({watch.bptId, time, pc, kSpaceId});
            } catch (const OpalErrorException& refused) {
                breakpoints_->logger.warning("The stop after breakpoint %llu failed: %s\n",
                                             static_cast<unsigned long long>(watch.bptId), refused.what());
            }
            if (!watch.dontStop) return;
        }
    }
}

}  // namespace opal_testbed
