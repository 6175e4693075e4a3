// What the controller's reset and register-access tests add around the
// fixture's tree: drivers of the boot inputs and of reset_in, a parent that
// keeps the messages, and a log of every trace event.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dma/controller/uvo_dmac_trace_sources.h"
#include "framework/connect/behaviour_binding.h"
#include "tests/dma/controller/dmac_fixture.h"
#include "tests/dma/controller/trace_log.h"

namespace dma_test {

using Messages = std::vector<std::pair<std::string, int>>;

// What a read leaves in a word that the controller does not fill.
inline constexpr uint32_t kUntouched = 0xDEADBEEF;

class DmacProbes {
public:
    explicit DmacProbes(dmac_test::DmacFixture& fixture) : dmac(*fixture.dmac) {
        loom::bindBehaviour<&DmacProbes::takeMessage>(fixture.control.connector.message, this);
        bootEnable.connectTo(dmac.findPort("boot_en"));
        bootAddress.connectTo(dmac.findPort("boot_addr"));
        bootMemAttr.connectTo(dmac.findPort("boot_memattr"));
        bootShareAttr.connectTo(dmac.findPort("boot_shareattr"));
        reset.connectTo(dmac.findPort("reset_in"));
    }

    // Records every later event of the controller's sources.
    void traceAll() {
        for (const auto& entry : dmac.traceSources().inRegistrationOrder()) traces.listen(*entry.source);
    }

    uvo_dmac& dmac;
    TraceLog traces;
    Messages messages;
    loom::Signal bootEnable;
    loom::ValuePort64 bootAddress;
    loom::ValuePort bootMemAttr;
    loom::ValuePort bootShareAttr;
    loom::Signal reset;

private:
    void takeMessage(const std::string& text, int severity) { messages.emplace_back(text, severity); }
};

}  // namespace dma_test
