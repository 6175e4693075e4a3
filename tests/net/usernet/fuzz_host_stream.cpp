// What a host socket delivers into a connection of the user-mode stack, on
// the real world inside a network namespace of the target's own: a guest
// connection to a loopback server whose accepted end the input plays
// (bytes, urgent bytes, a half close) while the guest changes its window
// and sends data of its own. Every frame the stack sends must be
// well-formed, and the guest must receive what the host sent, in order,
// then the end of the stream.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <deque>

#include "net/usernet/protocol_stack.h"
#include "net/usernet/user_net_world.h"
#include "tests/net/usernet/tcp_fixture.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/fuzz_network.h"
#include "tests/support/process_clock.h"

namespace {

using namespace UserNetProxy::tcp_flag;
using usernet_test::Bytes;
using usernet_test::GuestEnd;
using usernet_test::kGuest;
using usernet_test::kStackMac;
using usernet_test::Parsed;
using zrk_fuzz::FuzzInput;
using zrk_fuzz::require;

constexpr int kMaxRecords = 64;
constexpr uint16_t kGuestPort = 41000;
// Seconds of the process's time, long enough for every timer but the
// retransmission's, which a guest that acknowledges everything never needs.
constexpr double kLongestWait = 5;

enum Record : uint8_t { kHostBytes, kHostUrgent, kHostClose, kGuestWindow, kGuestBytes, kCycles, kRecords };

// The server the guest connects to, listening for the whole run.
int server = -1;
uint16_t serverPort = 0;

class Harness {
public:
    Harness()
        : world_([this](const uint8_t* f, uint32_t n) {
              frames_.emplace_back(f, f + n);
              return true;
          }),
          guest_(usernet_test::ip("127.0.0.1"), serverPort, kGuestPort) {
        require(pipe2(wake_, O_CLOEXEC | O_NONBLOCK) == 0);
        stack_.ipv4.set_subnet(0xAC143300, 24);
        stack_.ethernet.set_own_mac(kStackMac);
        input(usernet_test::ethernet(UserNetProxy::kBroadcastMac, 0x0806,
                                     usernet_test::arp(2, kGuest, usernet_test::kGateway)));
        frames_.clear();
    }
    ~Harness() {
        if (peer_ >= 0) {
            // A reset leaves no connection waiting out its time on the server.
            const linger reset{1, 0};
            setsockopt(peer_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(peer_);
        }
        close(wake_[0]);
        close(wake_[1]);
    }

    // The guest's SYN, the host's accept and the rest of the handshake;
    // false when it did not complete.
    bool connect() {
        input(guest_.segment(kSyn));
        zrk_test::ProcessClock clock;
        while (peer_ < 0 || !answered_) {
            if (clock.seconds() > kLongestWait) return false;
            if (peer_ < 0) peer_ = accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            cycle();
        }
        return true;
    }

    void play(FuzzInput& in) {
        switch (in.byte() % kRecords) {
            case kHostBytes:
                hostSends(in.bytes(in.u16() % 4096), 0);
                break;
            case kHostUrgent:
                hostSends(in.bytes(1), MSG_OOB);
                break;
            case kHostClose:
                hostCloses();
                break;
            case kGuestWindow:
                window_ = in.u16();
                acknowledge();
                break;
            case kGuestBytes:
                input(guestSegment(kAck | kPsh, in.bytes(in.u16() % 4096)));
                break;
            default:
                for (int n = in.byte() % 4; n >= 0; --n) cycle();
                break;
        }
    }

    // With the window open, what the host sent and its end reach the guest.
    void finish() {
        hostCloses();
        window_ = 0xFFFF;
        acknowledge();
        zrk_test::ProcessClock clock;
        while (!guest_.finReceived) {
            require(clock.seconds() < kLongestWait);
            cycle();
        }
        require(guest_.received == sent_);
    }

private:
    void input(const Bytes& frame) {
        stack_.ethernet.input(UserNetProxy::packet_reader(frame.data(), static_cast<int32_t>(frame.size())));
    }

    Bytes guestSegment(uint16_t flags, const Bytes& data = {}) {
        usernet_test::TcpFields fields;
        fields.sequence = guest_.sequence;
        fields.acknowledgement = guest_.expected;
        fields.flags = flags;
        fields.window = window_;
        guest_.sequence += static_cast<uint32_t>(data.size());
        return usernet_test::tcpFrame(kGuest, guest_.remote, kGuestPort, guest_.remotePort, fields, data);
    }

    void acknowledge() {
        if (answered_) input(guestSegment(kAck));
    }

    void hostSends(const Bytes& bytes, int flags) {
        if (peer_ < 0 || hostClosed_ || bytes.empty()) return;
        const ssize_t sent = send(peer_, bytes.data(), bytes.size(), flags | MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) sent_.insert(sent_.end(), bytes.begin(), bytes.begin() + sent);
    }

    void hostCloses() {
        if (peer_ >= 0 && !hostClosed_) shutdown(peer_, SHUT_WR);
        hostClosed_ = true;
    }

    // One poll cycle, the host reading what reached it and the guest
    // answering every segment that carries something.
    void cycle() {
        const char byte = 1;
        (void)!write(wake_[1], &byte, 1);
        require(world_.poll(wake_[0]));
        if (peer_ >= 0) {
            char discard[4096];
            while (recv(peer_, discard, sizeof discard, MSG_DONTWAIT) > 0) {
            }
        }
        while (!frames_.empty()) {
            const Bytes frame = std::move(frames_.front());
            frames_.pop_front();
            require(usernet_test::frameFault(frame) == nullptr);
            const Parsed p = usernet_test::parse(frame);
            if (p.protocol != 6) continue;
            require((p.flags & kRst) == 0);
            guest_.take(p);
            answered_ = answered_ || (p.flags & kSyn) != 0;
            if (!p.data.empty() || (p.flags & (kSyn | kFin)) != 0) acknowledge();
        }
    }

    std::deque<Bytes> frames_;
    UserNetWorld world_;
    UserNetProxy::protocol_stack stack_{world_};
    int wake_[2] = {-1, -1};
    GuestEnd guest_;
    // The stack answered the guest's SYN.
    bool answered_ = false;
    int peer_ = -1;
    uint16_t window_ = 0xFFFF;
    bool hostClosed_ = false;
    Bytes sent_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zrk_fuzz::isolateNetwork();
    server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof local;
    require(bind(server, reinterpret_cast<sockaddr*>(&local), size) == 0 && listen(server, 5) == 0 &&
            getsockname(server, reinterpret_cast<sockaddr*>(&local), &size) == 0);
    serverPort = ntohs(local.sin_port);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    Harness harness;
    require(harness.connect());
    for (int records = 0; records < kMaxRecords && !in.empty(); ++records) harness.play(in);
    harness.finish();
    return 0;
}
