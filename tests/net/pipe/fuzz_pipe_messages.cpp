// What a packet pipe's peer sends, through the real receive thread: the
// pipe connects to a peer on loopback, which sends the input and closes the
// connection; once the thread has ended by itself, the frames it queued are
// taken as the simulation thread would.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "net/pipe/pkt_pipe.h"
#include "tests/net/pipe/pipe_peer.h"
#include "tests/support/fuzz_input.h"

namespace {

using zrk_fuzz::require;

// Polls `condition` every 100 microseconds for up to `limit`.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pipe_test::PipePeer peer;
    PktPipe pipe(nullptr, nullptr);
    require(pipe.Init(("127.0.0.1:" + std::to_string(peer.port())).c_str(), true));
    require(pipe.Start());
    require(peer.accept());
    peer.sendRaw(pipe_test::Bytes(data, data + size));
    peer.closeConnection();
    // The thread names itself as it starts and, the peer gone, must end.
    within(std::chrono::milliseconds(100), pipe_test::receiveThreadAlive);
    require(within(std::chrono::seconds(5), [] { return !pipe_test::receiveThreadAlive(); }));
    pipe.Stop();
    for (uint32_t frames = 0; pipe.RxPending(); ++frames) {
        require(frames < PktPipe::kQueueSlots);
        RxPacket* packet = pipe.RxGet();
        require(packet->length <=
                pipe_wire::kMaxMessageBytes - pipe_wire::kHeaderBytes - pipe_wire::kStatusBytes);
        pipe.RxFree(packet);
    }
    return 0;
}
