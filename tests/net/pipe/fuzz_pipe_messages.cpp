// What a packet pipe's peer sends, through the real receive thread: the
// pipe connects to a peer on loopback, which sends the input and closes the
// connection; once the thread has ended by itself (the process has as many
// threads as before the pipe started), the frames it queued are taken as
// the simulation thread would.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>

#include "net/pipe/pkt_pipe.h"
#include "tests/net/pipe/pipe_peer.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/fuzz_network.h"
#include "tests/support/process_clock.h"

namespace {

using zrk_fuzz::require;

// The threads of this process.
size_t threadCount() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pipe_test::PipePeer peer;
    PktPipe pipe(nullptr, nullptr);
    require(pipe.Init(("127.0.0.1:" + std::to_string(peer.port())).c_str(), true));
    const size_t threads = threadCount();
    require(pipe.Start());
    {
        const zrk_fuzz::TimerSignalHeld held;
        require(peer.accept());
        peer.sendRaw(pipe_test::Bytes(data, data + size));
        peer.closeConnection();
    }
    // The peer gone, the receive thread must end by itself, within 5 s of
    // the process's time.
    require(zrk_test::waitWithin([&] { return threadCount() <= threads; }, std::chrono::seconds(5),
                                 std::chrono::microseconds(100)));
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
