// Checkpoint streams over arbitrary text: a checkpoint whose state has a
// value of every type, objects and arrays of arrays is restored from the
// input's "root" stream, handed over in pieces of a size the input chooses.
// A restore either fails with a message or gives a state that saves and
// restores again to the same state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/framework/checkpoint/checkpoint_test_support.h"
#include "tests/support/fuzz_input.h"

namespace {

using checkpoint_test::MemoryStreams;
using zrk_fuzz::require;

// The values of every type, and rows of numbers of any lengths.
class EveryCheckpoint : public cp::BaseCheckpoint {
public:
    using BaseCheckpoint::BaseCheckpoint;
    checkpoint_test::ValueTypes values;
    std::vector<std::vector<uint32_t>> rows;

    void performCheckpoint() override {
        cp::SerializationInterface& s = *openStream("root");
        values.describe(s);
        uint64_t count = rows.size();
        s.start_array("rows", &count);
        if (!s.isSaving()) rows.resize(count);
        for (std::vector<uint32_t>& row : rows) {
            uint64_t cells = row.size();
            s.start_array(nullptr, &cells);
            if (!s.isSaving()) row.resize(cells);
            for (uint32_t& cell : row) s.field(nullptr, &cell);
            s.end_array(nullptr);
        }
        s.end_array("rows");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrk_fuzz::FuzzInput in(data, size);
    const uint8_t piece = in.byte();
    const std::vector<uint8_t> root = in.rest();
    MemoryStreams streams;
    if (piece != 0) streams.pieceBytes = piece;
    streams.streams["root"].assign(root.begin(), root.end());
    checkpoint_test::TraceOwner owner;
    EveryCheckpoint restored(&owner);
    if (!restored.restore(&streams)) return 0;

    MemoryStreams saved;
    require(restored.save(&saved));
    EveryCheckpoint again(nullptr);
    require(again.restore(&saved));
    require(again.values == restored.values && again.rows == restored.rows);
    return 0;
}
