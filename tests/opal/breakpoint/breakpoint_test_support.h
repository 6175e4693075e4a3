#pragma once
// A target instance with the event and breakpoint add-ons and a component
// whose delegates the tests steer, calls from an in-process client, and a
// peer process whose calls reach the target as requests over a socket.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "opal/breakpoint/opal_instance_breakpoint.h"
#include "tests/opal/events/event_test_support.h"
#include "tests/opal/services/peer_process.h"

namespace opal_breakpoint_test {

using namespace opal::r0main;
using opal_instance_test::Words;
using opal_services_test::Answer;

// The component behind the delegates: it records what it is asked and
// answers as set.
struct FakeComponent {
    static OpalErrorCode set(void* self, BreakpointInfo& info) {
        auto& component = *static_cast<FakeComponent*>(self);
        component.setCalls.push_back(info.bptId);
        if (info.type == "data" && info.rwMode.empty()) info.rwMode = component.emptyRwModeBecomes;
        return component.setResult;
    }
    static OpalErrorCode remove(void* self, const BreakpointInfo& info) {
        auto& component = *static_cast<FakeComponent*>(self);
        component.deleteCalls.push_back(info.bptId);
        return component.refusedDeletes.count(info.bptId) ? E_error_deleting_breakpoint : E_ok;
    }

    OpalErrorCode setResult = E_ok;
    // What the set delegate writes into an empty rwMode of a data breakpoint.
    std::string emptyRwModeBecomes;
    std::set<uint64_t> refusedDeletes;
    std::vector<uint64_t> setCalls;
    std::vector<uint64_t> deleteCalls;
};

// The target's breakpoints with the conditions "minCount" (NumberU64, code
// and data), "signed" (NumberS64, every type) and "onlyData" (Boolean, data).
struct BreakpointFixture : opal_services_test::AddonFixture {
    BreakpointFixture() {
        breakpoints.setBreakpointSetDelegate(&component, &FakeComponent::set);
        breakpoints.setBreakpointDeleteDelegate(&component, &FakeComponent::remove);
        breakpoints.addCondition("minCount", "NumberU64", "Hit only above this count.", {"code", "data"});
        breakpoints.addCondition("signed", "NumberS64", "A signed limit.", {});
        breakpoints.addCondition("onlyData", "Boolean", "A data flag.", {"data"});
    }

    Answer set(const std::string& params) { return call("breakpoint_set", params); }
    uint64_t setId(const std::string& params) {
        const Answer answer = set(params);
        EXPECT_EQ(answer.code, E_ok) << params << ": " << answer.text;
        return answer.code == E_ok ? std::stoull(answer.text) : ~uint64_t{0};
    }
    // The bptIds breakpoint_getList lists.
    std::vector<uint64_t> listedIds() {
        const Answer answer = call("breakpoint_getList");
        std::vector<uint64_t> ids;
        OpalWordJsonReader reader(answer.result.data(), answer.result.data() + answer.result.size());
        OpalWordJsonArrayReader array = reader.beginArray();
        for (uint64_t i = 0; i < array.getCount(); ++i) {
            OpalValue info(reader);
            std::map<std::string, OpalValue> members;
            OpalWordJsonReader object;
            object.init(info);
            object.readObjectToMap(members);
            ids.push_back(members["bptId"].getAsU64());
        }
        return ids;
    }

    FakeComponent component;
    OpalInstanceEvent events{&target};
    OpalInstanceBreakpoint breakpoints{&target};
};

using opal_services_test::PeerProcess;

}  // namespace opal_breakpoint_test
