// A bus slave's memory restored from an arbitrary checkpoint: the input's
// "root" stream (its regions) and "data" stream (their bytes), handed over
// in pieces of a size the input chooses, into a 64 KiB slave. A restore
// that succeeds leaves a slave whose own save restores again.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "bus/slave/slave_memory_checkpoint.h"
#include "tests/bus/slave/slave_fixture.h"
#include "tests/framework/checkpoint/checkpoint_test_support.h"
#include "tests/support/fuzz_input.h"

namespace {

using checkpoint_test::MemoryStreams;

// Restores `streams` into a fresh slave; that slave's save when it worked.
bool restoreInto(MemoryStreams& streams, MemoryStreams* saved) {
    auto slave = qfx::testing::makeSlave();
    qfx::BusSlaveControl port;
    port.connectTo(&slave->controlPort());
    QFXBusSlaveMemoryCP checkpoint(nullptr, port);
    try {
        if (!checkpoint.restore(&streams)) return false;
    } catch (const std::runtime_error&) {
        return false;
    }
    return saved == nullptr || checkpoint.save(saved);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk_fuzz::FuzzInput in(data, size);
    const uint8_t piece = in.byte();
    const std::vector<uint8_t> root = in.piece();
    const std::vector<uint8_t> bytes = in.rest();
    MemoryStreams streams;
    if (piece != 0) streams.pieceBytes = piece;
    streams.streams["root"].assign(root.begin(), root.end());
    streams.streams["data"].assign(bytes.begin(), bytes.end());
    MemoryStreams saved;
    if (restoreInto(streams, &saved)) zrk_fuzz::require(restoreInto(saved, nullptr));
    return 0;
}
