// A script host called from a SystemC thread with the smallest stack that
// the scheduler mapping gives its threads.
#include <gtest/gtest.h>

#define SC_INCLUDE_DYNAMIC_PROCESSES
#include <systemc>

#include "gen/quantum_math.h"
#include "hostio/bridges/python_script.h"
#include "script_dir.h"

namespace bridges_test {
namespace {

TEST(PythonOnSchedulerThread, CallRunsOnA128KiBStack) {
    ScriptDir dir;
    dir.writeModule("deep",
                    "import json\ndef init():\n    pass\n"
                    "def nest(depth):\n    return 1 + nest(depth - 1) if depth else 0\n"
                    "def work(n):\n    return nest(n) + len(json.dumps({'k': list(range(n))}))\n");
    KPX::PythonScript script;
    script.load("test_bridge", dir.path(), "deep", "failed");
    ASSERT_TRUE(script.ready());
    uint32_t result = 0;
    sc_core::sc_spawn_options options;
    options.set_stack_size(static_cast<int>(rvx::kMinThreadStackSize));
    sc_core::sc_spawn([&] { script.callInt("work", {40}, &result); }, "python_caller", &options);
    sc_core::sc_start();
    // 40 levels, and the text {"k": [0, 1, ..., 39]}.
    EXPECT_EQ(result, 40u + 157u);
}

}  // namespace
}  // namespace bridges_test
