// An exclusive monitor of 1 to 16 entries restored from an arbitrary "root"
// stream, handed over in pieces of a size the input chooses; then more
// masters than it has entries load and store exclusively, so that every
// entry is taken and evicted. Whatever the stream held, the monitor stays
// within its table.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "bus/exclusive/exclusive_monitor_checkpoint_interface.h"
#include "tests/bus/exclusive/monitor_fixture.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"
#include "tests/support/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk_fuzz::FuzzInput in(data, size);
    qfx::ExclusiveMonitor::Configuration config;
    config.number_of_monitors = 1 + in.byte() % 16;
    const uint8_t piece = in.byte();
    const std::vector<uint8_t> root = in.rest();
    checkpoint_test::MemoryStreams streams;
    if (piece != 0) streams.pieceBytes = piece;
    streams.streams["root"].assign(root.begin(), root.end());

    qfx::testing::MonitorRig rig(config);
    try {
        rig.monitor.getCheckpointInterface(&rig.host)->restore(&streams);
    } catch (const std::exception&) {
        // A refused stream leaves the monitor usable all the same.
    }
    const uint32_t entries = config.number_of_monitors;
    for (uint32_t master = 1; master <= 2 * entries + 1; ++master) {
        rig.ldrex(master, 0x40 * master);
        zrk_fuzz::require(rig.impl().inUseCount() <= entries && rig.impl().nextEvictId() < entries);
    }
    rig.strex(2 * entries + 1, 0x40 * (2 * entries + 1));
    rig.monitor.reset();
    return 0;
}
