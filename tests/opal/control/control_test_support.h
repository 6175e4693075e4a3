#pragma once
// The component side of the instance-control add-ons' tests: delegates that
// note each call and answer a chosen code and value.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "tests/opal/services/addon_test_support.h"

namespace opal_control_test {

using namespace opal::r0main;
using opal_services_test::AddonFixture;
using opal_services_test::Answer;

// Notes "name(argument, ...)" per call; every delegate answers code, and the
// out-parameters get flag or value.
struct DelegateLog {
    OpalErrorCode code = E_ok;
    bool flag = false;
    uint64_t value = 0;
    std::vector<std::string> calls;

    OpalErrorCode note(const std::string& call) {
        calls.push_back(call);
        return code;
    }
    static DelegateLog& of(void* self) { return *static_cast<DelegateLog*>(self); }

    // Stubs by signature.
    static OpalErrorCode setBool(void* self, bool value) {
        return of(self).note(std::string("set(") + (value ? "true" : "false") + ")");
    }
    static OpalErrorCode getBool(void* self, bool& out) {
        out = of(self).flag;
        return of(self).note("get");
    }
    static OpalErrorCode takeText(void* self, const std::string& text) {
        return of(self).note("dir(" + text + ")");
    }
    static OpalErrorCode setSteps(void* self, uint64_t steps, const std::string& unit) {
        return of(self).note("set(" + std::to_string(steps) + "," + unit + ")");
    }
    static OpalErrorCode getSteps(void* self, uint64_t& out, const std::string& unit) {
        out = of(self).value;
        return of(self).note("get(" + unit + ")");
    }
};

// One request and what it must give.
struct CallCase {
    const char* what;
    const char* method;
    const char* params;
    OpalErrorCode delegateCode;
    // What a get delegate gives: flag, and 42 as the value.
    bool flag;
    std::string answer;
    std::vector<std::string> calls;
};

// Runs each case against a fresh log installed by setUp.
template <class Fixture, class SetUp>
void runCases(const std::vector<CallCase>& cases, SetUp setUp) {
    for (const CallCase& c : cases) {
        Fixture f;
        DelegateLog log;
        log.code = c.delegateCode;
        log.flag = c.flag;
        log.value = 42;
        setUp(f, log);
        EXPECT_EQ(f.call(c.method, c.params).text, c.answer) << c.what;
        EXPECT_EQ(log.calls, c.calls) << c.what;
    }
}

}  // namespace opal_control_test
