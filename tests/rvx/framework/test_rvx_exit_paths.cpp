// The export layer's failures that end the program during configuration and
// start-up: each prints its line and ends with status 1 while a host thread
// still runs, as the GUI poller, the terminals and the debug server do then.
#include "framework/protocol/signature_types.h"
#include "rvx/framework/rvx_debug_server.h"
#include "rvx/framework/rvx_framework.h"
#include "rvx/framework/rvx_image_loads.h"
#include "rvx/framework/rvx_trace_plugins.h"
#include "rvx/framework/rvx_xsm_base.h"
#include "rvx/opal/rvx_opal_global.h"
#include "tests/support/teardown_witness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

struct ExitPath {
    const char* name;
    std::function<void()> fail;
    const char* line;
};

const ExitPath kExitPaths[] = {
    {"an option the layer does not know",
     [] {
         char program[] = "program";
         char option[] = "--no-such-option";
         char* argv[] = {program, option, nullptr};
         setenv("GLW_RVX_DISABLE_BANNER", "1", 1);
         rvx::rvx_parse_and_configure(2, argv, "", true);
     },
     "^error: .*--no-such-option.*\n$"},
    {"a subsystem without a factory", [] { rvx::rvx_xsm_base("top", nullptr); },
     "^error: no component factory for the subsystem 'top'\n$"},
    {"a trace plug-in that cannot load",
     [] { rvx::start_trace_plugins({"/nonexistent/plugin.so"}, loom::InterfaceMap{}); },
     "^error: cannot load trace plug-in '/nonexistent/plugin.so': .*No such file or directory\n$"},
    {"an image for no instance",
     [] {
         rvx::load_images({{"cpu0", "image.elf"}}, loom::InterfaceMap{}, "top");
     },
     "^error: --load: no instance 'cpu0'\n$"},
    {"a debug server that cannot listen",
     [] {
         rvx::rvx_debug_server_settings settings;
         settings.address = "no-address";
         rvx::rvx_debug_server server(rvx::rvx_get_opal_router(), settings);
     },
     "^error: invalid --debug-listen address 'no-address': expected a numeric IPv4 or IPv6 address\n$"},
};

// Each ending is repeated: an ending that tore down static state under the
// running thread would fail every time, not by chance.
TEST(RvxExitPathsDeathTest, EachFailureEndsWithItsLineAndStatusOneWhileAHostThreadRuns) {
    for (const ExitPath& path : kExitPaths) {
        SCOPED_TRACE(path.name);
        for (int run = 0; run < 3; ++run) {
            EXPECT_EXIT(
                {
                    zrk_test::startTeardownWitness();
                    path.fail();
                },
                ::testing::ExitedWithCode(1), path.line);
        }
    }
}

}  // namespace
