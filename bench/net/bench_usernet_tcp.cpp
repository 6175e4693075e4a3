// A bulk TCP transfer from a guest through the user-mode stack to a host
// socket: the stack runs on the real world on the benchmark thread, a
// scripted guest sends a stream in segments of its MSS (PSH every 64 KiB)
// within the stack's window and reads the stack's acknowledgements, and a
// sink thread reads the bytes from a loopback server socket. Cases: MSS
// 1460 without offloads; MSS 65464 with offload bits 0 and 2. The baseline
// writes the same bytes through a loopback TCP connection to the same sink
// in 1460-byte writes. The other direction, for information: a source
// thread writes a stream that the scripted guest receives and acknowledges;
// its baseline reads the same bytes from a loopback connection.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/support/allocation_counter.h"
#include "net/usernet/protocol_stack.h"
#include "net/usernet/user_net_world.h"

namespace {

using UserNetProxy::ipv4_address;

constexpr uint32_t kBlockBytes = 64 * 1024;
constexpr uint32_t kEthernetBytes = 14;
constexpr uint32_t kIpBytes = 20;
constexpr uint32_t kTcpBytes = 20;
constexpr uint32_t kHeaders = kEthernetBytes + kIpBytes + kTcpBytes;
constexpr uint16_t kGuestPort = 40000;
constexpr UserNetProxy::mac_address kBenchStackMac = {0x0a, 0x5c, 0x71, 0xef, 0xff, 0xff};
constexpr UserNetProxy::mac_address kBenchGuestMac = {0x02, 0, 0, 0, 0, 1};

// A listener on 127.0.0.1 at a free port, which it stores in `port`.
int listenOnLoopback(uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    listen(fd, 1);
    return fd;
}

// Reads whatever arrives on one accepted connection until end of stream.
class LoopbackSink {
public:
    LoopbackSink() : listener_(listenOnLoopback(port_)) {
        thread_ = std::thread([this] {
            const int peer = accept(listener_, nullptr, nullptr);
            std::vector<char> buffer(1 << 20);
            ssize_t got;
            while ((got = recv(peer, buffer.data(), buffer.size(), 0)) > 0)
                received_ += static_cast<uint64_t>(got);
            close(peer);
        });
    }
    ~LoopbackSink() {
        thread_.join();
        close(listener_);
    }
    uint16_t port() const { return port_; }
    uint64_t received() const { return received_.load(); }

private:
    uint16_t port_ = 0;
    int listener_;
    std::atomic<uint64_t> received_{0};
    std::thread thread_;
};

// Writes a stream on one accepted connection until the peer goes away.
class LoopbackSource {
public:
    LoopbackSource() : listener_(listenOnLoopback(port_)) {
        thread_ = std::thread([this] {
            const int peer = accept(listener_, nullptr, nullptr);
            const std::vector<char> chunk(kBlockBytes, 'h');
            while (send(peer, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
            }
            close(peer);
        });
    }
    ~LoopbackSource() {
        thread_.join();
        close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    uint16_t port_ = 0;
    int listener_;
    std::thread thread_;
};

int connectLoopback(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    return fd;
}

void putU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

void putU32(uint8_t* at, uint32_t value) {
    putU16(at, static_cast<uint16_t>(value >> 16));
    putU16(at + 2, static_cast<uint16_t>(value));
}

uint32_t getU32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// The guest's end of one connection to 127.0.0.1, its frames built in one
// buffer, the stack's segments read for their acknowledgement and window.
class ScriptedGuest {
public:
    ScriptedGuest(uint32_t offload, uint16_t mss)
        : world_([this](const uint8_t* frame, uint32_t length) { return take(frame, length); }),
          stack_(world_),
          mss_(mss),
          frame_(kHeaders + 8 + mss) {
        pipe2(wake_, O_CLOEXEC | O_NONBLOCK);
        stack_.ipv4.set_subnet(0xAC143300, 24);
        stack_.ethernet.set_own_mac(kBenchStackMac);
        stack_.tcp.set_offload(offload);
        guest_ = UserNetProxy::to_network(0xAC143301);
        remote_ = htonl(INADDR_LOOPBACK);
        for (uint32_t i = 0; i < mss; ++i) frame_[kHeaders + i] = static_cast<uint8_t>(i);
        announceGuest();
    }
    ~ScriptedGuest() {
        close(wake_[0]);
        close(wake_[1]);
    }

    // SYN, the stack's SYN-ACK once the host connect stands, ACK.
    bool connect(uint16_t port) {
        port_ = port;
        sendSegment(UserNetProxy::tcp_flag::kSyn, 0, true);
        sequence_ += 1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!established_) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollOnce();
        }
        sendSegment(UserNetProxy::tcp_flag::kAck, 0, false);
        return true;
    }

    // One block of the stream, as the window lets it go.
    void sendBlock() {
        for (uint32_t left = kBlockBytes; left > 0;) {
            const uint32_t inFlight = sequence_ - acknowledged_;
            const uint32_t room = window_ > inFlight ? window_ - inFlight : 0;
            const uint32_t length = std::min({uint32_t{mss_}, left, room});
            if (length == 0) {
                pollOnce();
                continue;
            }
            left -= length;
            const uint16_t flags =
                UserNetProxy::tcp_flag::kAck | (left == 0 ? UserNetProxy::tcp_flag::kPsh : 0);
            sendSegment(flags, length, false);
            sequence_ += length;
        }
        pollOnce();
    }

    void pollOnce() {
        const char byte = 1;
        (void)!write(wake_[1], &byte, 1);
        world_.poll(wake_[0]);
    }

    // Runs the stack until the guest has received and acknowledged one
    // more block.
    void receiveBlock() {
        const uint64_t target = delivered_ + kBlockBytes;
        while (delivered_ < target) {
            pollOnce();
            if (ackDue_) {
                ackDue_ = false;
                sendSegment(UserNetProxy::tcp_flag::kAck, 0, false);
            }
        }
    }

    // Runs the stack until the host has `bytes`, or five seconds passed.
    bool deliver(const LoopbackSink& sink, uint64_t bytes) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sink.received() < bytes) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollOnce();
        }
        return true;
    }

private:
    void announceGuest() {
        uint8_t arp[kEthernetBytes + 28] = {};
        std::memset(arp, 0xFF, 6);
        std::memcpy(arp + 6, kBenchGuestMac.data(), 6);
        putU16(arp + 12, 0x0806);
        const uint8_t fixed[] = {0, 1, 8, 0, 6, 4, 0, 2};
        std::memcpy(arp + 14, fixed, sizeof fixed);
        std::memcpy(arp + 22, kBenchGuestMac.data(), 6);
        std::memcpy(arp + 28, &guest_, 4);
        const ipv4_address gateway = stack_.ipv4.gateway();
        std::memcpy(arp + 38, &gateway, 4);
        stack_.ethernet.input(UserNetProxy::packet_reader(arp, sizeof arp));
    }

    void sendSegment(uint16_t flags, uint32_t length, bool withMss) {
        const uint32_t options = withMss ? 4 : 0;
        uint8_t* f = frame_.data();
        std::memcpy(f, kBenchStackMac.data(), 6);
        std::memcpy(f + 6, kBenchGuestMac.data(), 6);
        putU16(f + 12, 0x0800);
        uint8_t* ip = f + kEthernetBytes;
        const uint32_t total = kIpBytes + kTcpBytes + options + length;
        const uint8_t ipHead[] = {0x45, 0, 0, 0, 0, 0, 0x40, 0, 64, 6, 0, 0};
        std::memcpy(ip, ipHead, sizeof ipHead);
        putU16(ip + 2, static_cast<uint16_t>(total));
        std::memcpy(ip + 12, &guest_, 4);
        std::memcpy(ip + 16, &remote_, 4);
        putU16(ip + 10, UserNetProxy::checksum(ip, kIpBytes, kIpBytes));
        uint8_t* tcp = ip + kIpBytes;
        putU16(tcp, kGuestPort);
        putU16(tcp + 2, port_);
        putU32(tcp + 4, sequence_);
        putU32(tcp + 8, (flags & UserNetProxy::tcp_flag::kAck) != 0 ? received_ : 0);
        putU16(tcp + 12, static_cast<uint16_t>((5 + options / 4) << 12 | flags));
        putU16(tcp + 14, 0xFFFF);
        putU16(tcp + 16, 0);
        putU16(tcp + 18, 0);
        // The payload stays in place behind the headers; a SYN carries none.
        if (withMss) {
            const uint8_t mss[] = {2, 4, static_cast<uint8_t>(mss_ >> 8), static_cast<uint8_t>(mss_)};
            std::memcpy(tcp + kTcpBytes, mss, sizeof mss);
        }
        const uint32_t segment = kTcpBytes + options + length;
        putU16(tcp + 16, UserNetProxy::IPv4::pseudo_checksum(guest_, remote_, 6, tcp, segment));
        stack_.ethernet.input(UserNetProxy::packet_reader(f, static_cast<int32_t>(kEthernetBytes + total)));
    }

    // A frame of the stack's for the guest.
    bool take(const uint8_t* frame, uint32_t length) {
        if (length < kHeaders || frame[kEthernetBytes + 9] != 6) return true;
        const uint8_t* tcp = frame + kEthernetBytes + kIpBytes;
        const uint16_t flags = tcp[13];
        if ((flags & UserNetProxy::tcp_flag::kSyn) != 0) {
            received_ = getU32(tcp + 4) + 1;
            shift_ = tcp[kTcpBytes + 6];
            established_ = true;
        }
        const uint32_t ipLength = uint32_t{frame[kEthernetBytes + 2]} << 8 | frame[kEthernetBytes + 3];
        const uint32_t dataLength = ipLength - kIpBytes - (tcp[12] >> 4) * 4u;
        if (dataLength > 0 && getU32(tcp + 4) == received_) {
            // Acknowledged after the poll cycle: the stack is busy now.
            received_ += dataLength;
            delivered_ += dataLength;
            ackDue_ = true;
        }
        if ((flags & UserNetProxy::tcp_flag::kAck) != 0) {
            const uint32_t ack = getU32(tcp + 8);
            if (static_cast<int32_t>(ack - acknowledged_) > 0) acknowledged_ = ack;
            window_ = uint32_t{static_cast<uint16_t>(tcp[14] << 8 | tcp[15])} << shift_;
        }
        return true;
    }

    UserNetWorld world_;
    UserNetProxy::protocol_stack stack_;
    uint16_t mss_;
    std::vector<uint8_t> frame_;
    int wake_[2] = {-1, -1};
    ipv4_address guest_ = 0;
    ipv4_address remote_ = 0;
    uint16_t port_ = 0;
    uint32_t sequence_ = 1000;
    uint32_t acknowledged_ = 1000;
    uint32_t received_ = 0;
    uint32_t window_ = 0;
    uint8_t shift_ = 0;
    bool established_ = false;
    uint64_t delivered_ = 0;
    bool ackDue_ = false;
};

void reportRate(benchmark::State& state) {
    const double bits = static_cast<double>(state.iterations()) * kBlockBytes * 8;
    state.counters["Gbit/s"] = benchmark::Counter(bits / 1e9, benchmark::Counter::kIsRate);
}

void BM_UserNetTcpGuestToHost(benchmark::State& state) {
    LoopbackSink sink;
    {
        ScriptedGuest guest(static_cast<uint32_t>(state.range(0)), static_cast<uint16_t>(state.range(1)));
        if (!guest.connect(sink.port())) {
            state.SkipWithError("the stack did not connect");
            return;
        }
        // The buffers grow during the first blocks.
        for (int i = 0; i < 8; ++i) guest.sendBlock();
        const uint64_t warm = 8ull * kBlockBytes;
        const uint64_t before = bench::gAllocations;
        for (auto _ : state) guest.sendBlock();
        bench::reportAllocations(state, "allocs_per_block", before);
        if (!guest.deliver(sink, warm + state.iterations() * uint64_t{kBlockBytes}))
            state.SkipWithError("bytes were not delivered");
    }
    reportRate(state);
}
BENCHMARK(BM_UserNetTcpGuestToHost)->Args({0, 1460})->Args({5, 65464})->UseRealTime();

void BM_Baseline_UserNetTcpGuestToHost(benchmark::State& state) {
    LoopbackSink sink;
    {
        const int client = connectLoopback(sink.port());
        std::vector<uint8_t> chunk(1460, 0x5A);
        for (auto _ : state) {
            for (uint32_t left = kBlockBytes; left > 0;) {
                const auto length = std::min<uint32_t>(left, 1460);
                const ssize_t sent = send(client, chunk.data(), length, MSG_NOSIGNAL);
                if (sent <= 0) break;
                left -= static_cast<uint32_t>(sent);
            }
        }
        close(client);
    }
    reportRate(state);
}
BENCHMARK(BM_Baseline_UserNetTcpGuestToHost)->UseRealTime();

void BM_UserNetTcpHostToGuest(benchmark::State& state) {
    LoopbackSource source;
    ScriptedGuest guest(static_cast<uint32_t>(state.range(0)), static_cast<uint16_t>(state.range(1)));
    if (!guest.connect(source.port())) {
        state.SkipWithError("the stack did not connect");
        return;
    }
    for (int i = 0; i < 8; ++i) guest.receiveBlock();
    const uint64_t before = bench::gAllocations;
    for (auto _ : state) guest.receiveBlock();
    bench::reportAllocations(state, "allocs_per_block", before);
    reportRate(state);
}
BENCHMARK(BM_UserNetTcpHostToGuest)->Args({0, 1460})->Args({5, 65464})->UseRealTime();

void BM_Baseline_UserNetTcpHostToGuest(benchmark::State& state) {
    LoopbackSource source;
    const int client = connectLoopback(source.port());
    std::vector<char> buffer(kBlockBytes);
    for (auto _ : state) {
        for (uint32_t left = kBlockBytes; left > 0;) {
            const ssize_t got = recv(client, buffer.data(), left, 0);
            if (got <= 0) break;
            left -= static_cast<uint32_t>(got);
        }
    }
    close(client);
    reportRate(state);
}
BENCHMARK(BM_Baseline_UserNetTcpHostToGuest)->UseRealTime();

}  // namespace
