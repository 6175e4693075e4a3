// The socket bridge through the bus: request blocks in a test RAM, host
// sockets on loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "bridge_rig.h"
#include "debug/core/factory_handle.h"
#include "hostio/bridges/vsocket_bridge.h"
#include "hostio/bridges/vsocket_registers.h"
#include "hostio/bridges/vsocket_bridge_factory.h"
#include "tests/support/free_port.h"
#include "tests/support/open_descriptors.h"
#include "tests/support/process_clock.h"

namespace bridges_test {
namespace {

// Register offsets. Writing the address of a request block to one of them runs that operation on
// the block.
enum Operation : uint32_t {
    SOCKET = 0x04,
    BIND = 0x08,
    LISTEN = 0x0C,
    ACCEPT = 0x10,
    CONNECT = 0x14,
    RECV = 0x18,
    SEND = 0x20,
    SENDTO = 0x24,
    GETSOCKNAME = 0x28,
    GETSOCKOPT = 0x30,
    SETSOCKOPT = 0x34,
    CLOSE = 0x38,
    RESOLVE = 0x3C,
};

// A page of the test RAM on which every access fails.
constexpr uint32_t kHole = 0x30000;

// A datagram socket of the host's on loopback and its port.
struct HostDatagramSocket {
    // The address leaves the port at zero, so the host picks a free one at bind and getsockname
    // tells which.
    HostDatagramSocket() : descriptor(::socket(AF_INET, SOCK_DGRAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~HostDatagramSocket() { ::close(descriptor); }
    // Bytes waiting, without taking them.
    ssize_t waiting() const {
        // Answers 1 if a datagram is waiting, whatever its length, and -1 if none is, without
        // blocking.
        char byte;
        return ::recv(descriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    }

    int descriptor;
    uint16_t port = 0;
};

// A fresh bridge on a fresh test RAM for each test, so the first socket a test opens gets handle 0
// and the tests can name handles by number.
class SocketBridgeBench : public testing::Test {
protected:
    SocketBridgeBench()
        : bridge_(static_cast<KPX::VSocketBridge*>(loom::FactoryHandle(KPX::makeVSocketBridgeFactory())
                                                       ->instantiate("board:kpx_vsocket", nullptr, {}))),
          rig(*bridge_) {}

    // Fills the block at `block` with `fields` from word 1 on, runs
    // `operation` and answers word 0.
    int32_t run(uint32_t operation, uint32_t block, std::initializer_list<uint32_t> fields) {
        uint32_t at = block + 4;
        // A pattern no operation answers: if the bridge left word 0 alone, the result would be
        // -559038737 and fail the caller's check.
        rig.poke32(block, 0xDEADBEEF);
        for (uint32_t field : fields) {
            rig.poke32(at, field);
            at += 4;
        }
        // The operation is complete when the register write returns, so word 0 can be read
        // straight away.
        EXPECT_EQ(rig.writeRegister(operation, block), qfx::Tx_Result::OK);
        return static_cast<int32_t>(rig.peek32(block));
    }

    // Repeats the request every 10 ms while it answers -6 (would block) or
    // -7/-14 (connecting), for at most five seconds of the process's time.
    int32_t runUntilSettled(uint32_t operation, uint32_t block, std::initializer_list<uint32_t> fields) {
        int32_t result = 0;
        zrk_test::waitWithin(
            [&] {
                // run() writes the whole block again, as the previous answer replaced word 0.
                result = run(operation, block, fields);
                return result != -6 && result != -7 && result != -14;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(10));
        // When the time runs out this is still the last "not yet" answer, which the caller's check
        // then reports.
        return result;
    }

    // Declared before rig, whose initializer uses it.
    std::unique_ptr<KPX::VSocketBridge> bridge_;
    BridgeRig rig;
};

// The rows the reference is written from name each operation at the offset
// whose write runs it.
TEST(SocketBridgeRows, EachOperationAtItsRegister) {
    using Operation = std::pair<uint32_t, std::string>;
    // Written out by hand rather than taken from the table, so that a moved or renamed row shows
    // up. Order counts too, and offset 0x00 has no row.
    const std::vector<Operation> operations = {
        {0x04, "SOCKET"},     {0x08, "BIND"},        {0x0C, "LISTEN"},      {0x10, "ACCEPT"},
        {0x14, "CONNECT"},    {0x18, "RECV"},        {0x1C, "RECVFROM"},    {0x20, "SEND"},
        {0x24, "SENDTO"},     {0x28, "GETSOCKNAME"}, {0x2C, "GETPEERNAME"}, {0x30, "GETSOCKOPT"},
        {0x34, "SETSOCKOPT"}, {0x38, "CLOSE"},       {0x3C, "RESOLVE"},
    };
    std::vector<Operation> rows;
    for (const loom::RegisterRow& row : vsocket_registers::kTable) rows.emplace_back(row.offset, row.name);
    EXPECT_EQ(rows, operations);
}

// Each word a request block holds after word 0, by operation register: what
// it is, and its width (ports are 16-bit values at the start of their word).
struct BlockWord {
    // A piece of text that must occur in the table's description of the word, not the whole
    // description.
    const char* role;
    uint32_t bits = 32;
};

// The hand-written counterpart of vsocket_registers::kBlocks. Entry n of a list is word n + 1 of
// the block, as word 0 takes the result. An operation that gains, loses or reorders a field needs
// its row changed here and in the table.
const std::vector<std::pair<uint32_t, std::vector<BlockWord>>> kBlockWords = {
    {0x04, {{"family"}, {"type"}, {"protocol"}}},
    {0x08, {{"handle"}, {"address pointer"}, {"address length"}, {"port", 16}}},
    {0x0C, {{"handle"}, {"backlog"}}},
    {0x10, {{"handle"}, {"address pointer"}, {"length pointer"}, {"port pointer"}}},
    {0x14, {{"handle"}, {"address pointer"}, {"address length"}, {"port", 16}}},
    {0x18, {{"handle"}, {"buffer pointer"}, {"buffer length"}}},
    {0x1C,
     {{"handle"},
      {"buffer pointer"},
      {"buffer length"},
      {"address pointer"},
      {"length pointer"},
      {"port pointer"}}},
    {0x20, {{"handle"}, {"buffer pointer"}, {"length"}}},
    {0x24,
     {{"handle"}, {"buffer pointer"}, {"length"}, {"address pointer"}, {"address length"}, {"port", 16}}},
    {0x28, {{"handle"}, {"address pointer"}, {"length pointer"}, {"port pointer"}}},
    {0x2C, {{"handle"}, {"address pointer"}, {"length pointer"}, {"port pointer"}}},
    {0x30, {{"handle"}, {"option"}, {"value pointer"}, {"length pointer"}}},
    {0x34, {{"handle"}, {"option"}, {"value pointer"}, {"value length"}}},
    {0x38, {{"handle"}}},
    {0x3C, {{"name pointer"}, {"name length"}, {"family"}, {"address pointer"}, {"length pointer"}}},
};

// The words the reference lists for each operation are those the bridge
// reads from the block, in order and at their widths, each named for what
// it is: a block of zeros (no pointers) makes every operation read all its
// words and nothing else.
TEST_F(SocketBridgeBench, TheReferenceListsTheWordsEachOperationReads) {
    constexpr uint32_t kBlock = 0x1000;
    for (const auto& [operation, words] : kBlockWords) {
        SCOPED_TRACE("operation 0x" + std::to_string(operation));
        std::vector<uint32_t> bits;
        for (const BlockWord& word : words) bits.push_back(word.bits);
        // Eight words cover word 0 and the longest request, which has six fields.
        for (uint32_t word = 0; word < 8; ++word) rig.poke32(kBlock + 4 * word, 0);
        // Forgets earlier accesses, so that what follows is the operation's own traffic.
        rig.ram.accesses.clear();
        ASSERT_EQ(rig.writeRegister(operation, kBlock), qfx::Tx_Result::OK);
        std::vector<uint32_t> read;
        for (const periph_rig::SlaveAccess& access : rig.ram.accesses) {
            // The answer in word 0 is a write, not a field.
            if (access.write) continue;
            // `read` holds the fields seen so far, so the next must be one word further on: the
            // third read is due at kBlock + 12. A skipped, repeated or reordered field fails here.
            EXPECT_EQ(access.address, kBlock + 4 * (read.size() + 1));
            // In bits, to compare with the table: a 2-byte access for a port gives 16.
            read.push_back(8 * access.size);
        }
        EXPECT_EQ(read, bits);
        // The table has one entry per register, so 0x18 is entry 6.
        const vsocket_registers::Block& listed = vsocket_registers::kBlocks[operation / 4];
        // An assertion, because the loop below uses this count to index the table's words.
        ASSERT_EQ(listed.count, words.size()) << listed.name;
        for (size_t word = 0; word < words.size(); ++word) {
            const std::string meaning = listed.words[word].meaning;
            EXPECT_NE(meaning.find(words[word].role), std::string::npos)
                << listed.name << " word " << word + 1 << ": " << meaning;
            EXPECT_EQ(listed.words[word].bits, words[word].bits) << listed.name << " word " << word + 1;
        }
    }
}

// The window ends after 0x3C: 0x40 aborts both ways. Inside it, a write to 0x00 and a 2-byte write
// to an operation register succeed but run nothing, which the untouched word at 0x100 shows.
TEST_F(SocketBridgeBench, WindowReadsZeroAndFailsBeyondItsEnd) {
    for (uint32_t size : {1u, 2u, 4u}) {
        uint64_t value = 0xFF;
        EXPECT_EQ(rig.readRegister(0x3C, value, size), qfx::Tx_Result::OK);
        EXPECT_EQ(value, 0u);
    }
    uint64_t value = 0;
    EXPECT_EQ(rig.readRegister(0x40, value), qfx::Tx_Result::ABORT);
    EXPECT_EQ(rig.writeRegister(0x40, 0x100), qfx::Tx_Result::ABORT);
    rig.poke32(0x100, 0x12345678);
    EXPECT_EQ(rig.writeRegister(0x00, 0x100), qfx::Tx_Result::OK);
    EXPECT_EQ(rig.writeRegister(SOCKET, 0x100, 2), qfx::Tx_Result::OK);
    EXPECT_EQ(rig.peek32(0x100), 0x12345678u);
}

// An unknown family (3) and a protocol that does not fit the type (1 with 3) answer -3 and use up
// no handle, so the first good request gets 0 and the next 1. Closing a handle a second time
// answers -3.
TEST_F(SocketBridgeBench, RequestBlocksAtAlignedAndUnalignedAddresses) {
    EXPECT_EQ(run(SOCKET, 0x100, {3, 1, 0}), -3);
    EXPECT_EQ(run(SOCKET, 0x100, {1, 1, 3}), -3);
    EXPECT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 0);
    EXPECT_EQ(run(SOCKET, 0x203, {1, 2, 0}), 1);
    EXPECT_EQ(run(CLOSE, 0x301, {1}), 0);
    EXPECT_EQ(run(CLOSE, 0x301, {1}), -3);
    // A result word across a 4 KiB boundary still lands.
    EXPECT_EQ(run(CLOSE, 0xFFE, {7}), -3);
}

TEST_F(SocketBridgeBench, FieldsAndOutPointersAcrossAPageBoundary) {
    ASSERT_EQ(run(SOCKET, 0xFFA, {1, 2, 0}), 0);  // the family field spans 0xFFE to 0x1001
    ASSERT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 1);
    // Word 1 of this block lies at 0xFFD to 0x1000, so the handle itself spans the page boundary.
    EXPECT_EQ(run(CLOSE, 0xFF9, {1}), 0);
    EXPECT_EQ(run(CLOSE, 0x100, {1}), -3) << "the CLOSE across the page closed handle 1";
    // Frees handle 0, the last one open, so that the numbering starts at 0 again below.
    EXPECT_EQ(run(CLOSE, 0x100, {0}), 0);

    // A port field at 0x1FFF, and out pointers whose length and port span pages.
    ASSERT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 0);
    const uint16_t port = zrk_test::freePort();
    rig.pokeBytes(0x1000, std::string("\x7f\x00\x00\x01", 4));
    // Word 4 of the block is at 0x1FEF + 16 = 0x1FFF, which puts the two port bytes on different
    // pages.
    EXPECT_EQ(run(BIND, 0x1FEF, {0, 0x1000, 4, port}), 0);
    // The length word is both input and output: it gives the capacity, 16, and comes back as the 4
    // bytes of an IPv4 address. It spans 0x3FFE to 0x4001.
    rig.poke32(0x3FFE, 16);
    EXPECT_EQ(run(GETSOCKNAME, 0x100, {0, 0x2FFE, 0x3FFE, 0x4FFF}), 0);
    EXPECT_EQ(rig.peekBytes(0x2FFE, 4), std::string("\x7f\x00\x00\x01", 4));
    EXPECT_EQ(rig.peek32(0x3FFE), 4u);
    uint16_t delivered = 0;
    // Copies just the two bytes of the port, which lie at 0x4FFF and 0x5000.
    std::memcpy(&delivered, &rig.ram.bytes[0x4FFF], 2);
    EXPECT_EQ(delivered, port);
}

TEST_F(SocketBridgeBench, ARequestThatMeetsAHoleFailsWithMinusThree) {
    rig.ram.failRange(kHole, kHole + 0xFFF);
    HostDatagramSocket peer;
    ASSERT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 0);
    rig.pokeBytes(0x1000, std::string("\x7f\x00\x00\x01", 4));
    ASSERT_EQ(run(CONNECT, 0x100, {0, 0x1000, 4, peer.port}), 0);
    rig.pokeBytes(0x2000, "ping");
    ASSERT_EQ(run(SEND, 0x100, {0, 0x2000, 4}), 4);
    // Receiving the datagram serves twice: it tells the address of the bridge's socket, to which
    // "pong" is sent later, and it empties the peer, so that waiting() can prove that the rows
    // below sent nothing.
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    char received[8];
    ASSERT_EQ(::recvfrom(peer.descriptor, received, sizeof received, 0, reinterpret_cast<sockaddr*>(&from),
                         &fromLength),
              4);
    rig.poke32(0x1010, 4);
    rig.poke32(0x1020, 4);

    struct Row {
        const char* what;
        uint32_t operation;
        uint32_t block;
        // The list's backing array lives as long as the `rows` array that is initialized from it,
        // so keeping it in the struct is sound here; a Row assigned later from a temporary list
        // would dangle.
        std::initializer_list<uint32_t> fields;
    };
    // In the first two rows word 0 is still in front of the hole, so the -3 can be delivered. At
    // kHole - 8 the second field is the first one inside; at kHole - 6 the first field straddles
    // the edge, from kHole - 2 to kHole + 1.
    const Row rows[] = {
        {"a field in the hole", SOCKET, kHole - 8, {1, 2, 0}},
        {"a field running into the hole", SOCKET, kHole - 6, {1, 2, 0}},
        {"an address in the hole", CONNECT, 0x100, {0, kHole, 4, peer.port}},
        {"data to send in the hole", SEND, 0x100, {0, kHole + 0x10, 4}},
        {"data to send running into the hole", SENDTO, 0x100, {0, kHole - 2, 4, 0x1000, 4, peer.port}},
        {"a length field in the hole", GETSOCKNAME, 0x100, {0, 0x1000, kHole, 0}},
        {"an address out pointer in the hole", GETSOCKNAME, 0x100, {0, kHole, 0x1010, 0}},
        {"a port out pointer in the hole", GETSOCKNAME, 0x100, {0, 0x1000, 0x1010, kHole}},
        {"an option value out pointer in the hole", GETSOCKOPT, 0x100, {0, 5, kHole, 0x1020}},
        {"an option value in the hole", SETSOCKOPT, 0x100, {0, 4, kHole, 4}},
        {"a name in the hole", RESOLVE, 0x100, {kHole, 9, 1, 0x1000, 0x1010}},
    };
    for (const Row& row : rows) EXPECT_EQ(run(row.operation, row.block, row.fields), -3) << row.what;
    EXPECT_EQ(peer.waiting(), -1) << "nothing was sent from a hole";

    // Data waiting for a receive buffer in the hole: the receive fails.
    ASSERT_EQ(::sendto(peer.descriptor, "pong", 4, 0, reinterpret_cast<sockaddr*>(&from), fromLength), 4);
    // Repeated because the datagram may not have arrived at the first attempt, which then answers
    // -6.
    EXPECT_EQ(runUntilSettled(RECV, 0x100, {0, kHole + 0x100, 4}), -3);

    // A block whose result word the bus refuses fails the register write, and
    // the socket it would have opened is closed again.
    rig.pokeBytes(kHole + 0x200, std::string("\0\0\0\0\1\0\0\0\2\0\0\0\0\0\0\0", 16));
    EXPECT_NE(rig.writeRegister(SOCKET, kHole + 0x200), qfx::Tx_Result::OK);
    // Now the failing range is just the result word: the fields can be read and what cannot be
    // delivered is the new handle.
    rig.ram.failRange(kHole + 0x200, kHole + 0x203);
    EXPECT_NE(rig.writeRegister(SOCKET, kHole + 0x200), qfx::Tx_Result::OK);
    // Handle 0 is still open from the start, so getting 1 shows that the refused requests kept no
    // handle.
    EXPECT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 1);
}

// Whether the host opens an IPv6 datagram socket on its loopback.
bool hostTakesIPv6() {
    const int probe = ::socket(AF_INET6, SOCK_DGRAM, 0);
    if (probe < 0) return false;
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    // Opening the socket is not enough: a host may offer the family and still have no ::1 to bind
    // to.
    const bool bound = ::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    ::close(probe);
    return bound;
}

// The most a datagram carries over UDP: 65,535 bytes of IPv4 packet less its
// 20-byte header and the 8-byte UDP header; 65,535 bytes of IPv6 payload less
// the UDP header. A longer one answers -1 although the bridge takes 65,536.
TEST_F(SocketBridgeBench, ADatagramLongerThanTheHostSendsAnswersMinusOne) {
    struct Family {
        uint32_t family;
        std::string loopback;
        uint32_t most;
    };
    const Family families[] = {
        {1, std::string("\x7f\x00\x00\x01", 4), 65507},
        {2, std::string(15, '\0') + '\1', 65527},
    };
    // No one needs to receive on this port: a UDP send succeeds once the host has accepted the
    // datagram.
    const uint32_t port = zrk_test::freePort();
    for (const Family& family : families) {
        SCOPED_TRACE(family.most);
        // Skipping leaves the test here, after the IPv4 half has already been checked.
        if (family.family == 2 && !hostTakesIPv6())
            GTEST_SKIP() << "the host refuses IPv6 sockets: its datagram limit is not tried";
        const int32_t handle = run(SOCKET, 0x100, {family.family, 2, 0});
        ASSERT_GE(handle, 0);
        rig.pokeBytes(0x1000, family.loopback);
        const auto sendTo = [&](uint32_t bytes) {
            return run(SENDTO, 0x100,
                       {uint32_t(handle), 0x2000, bytes, 0x1000, uint32_t(family.loopback.size()), port});
        };
        // Both sides of the limit are tried: for IPv4, 65,507 bytes are sent and 65,508 are
        // refused.
        EXPECT_EQ(sendTo(family.most), int32_t(family.most));
        EXPECT_EQ(sendTo(family.most + 1), -1);
        EXPECT_EQ(sendTo(65536), -1);
        EXPECT_EQ(run(CLOSE, 0x100, {uint32_t(handle)}), 0);
    }
}

// The host accepts the connection before the bridge finds that the client's address cannot be
// written to guest memory. The request then has to undo the accept: the client sees its connection
// end and the handle is free again.
TEST_F(SocketBridgeBench, AnAcceptedConnectionThatCannotBeDeliveredIsClosed) {
    rig.ram.failRange(kHole, kHole + 0xFFF);
    ASSERT_EQ(run(SOCKET, 0x100, {1, 1, 0}), 0);
    ASSERT_EQ(run(LISTEN, 0x100, {0, 2}), 0);
    rig.poke32(0x510, 16);
    // No BIND came before the LISTEN, so the port is one the host chose and has to be asked for.
    ASSERT_EQ(run(GETSOCKNAME, 0x100, {0, 0x500, 0x510, 0x520}), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(rig.peek32(0x520)));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Completes without an ACCEPT, as the host queues the connection on the listening socket. That
    // is why one thread can play both sides.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // If the bridge kept the connection open, recv would give up after ten seconds instead of
    // hanging the test.
    const timeval patience{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    rig.poke32(0x610, 16);
    EXPECT_EQ(runUntilSettled(ACCEPT, 0x200, {0, kHole, 0x610, 0}), -3);
    char byte;
    EXPECT_EQ(::recv(client, &byte, 1, 0), 0) << "the client sees the connection closed";
    EXPECT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 1) << "handle 1 is free again";
    ::close(client);
}

TEST_F(SocketBridgeBench, TcpExchangeWithALoopbackServer) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);

    const int32_t handle = run(SOCKET, 0x100, {1, 1, 1});
    ASSERT_EQ(handle, 0);
    rig.pokeBytes(0x1000, std::string("\x7f\x00\x00\x01", 4));
    // The port is a 16-bit field at the start of its slot.
    const int32_t connected =
        runUntilSettled(CONNECT, 0x100, {0, 0x1000, 4, 0xFFFF0000u | ntohs(address.sin_port)});
    // Either answer counts as connected; the accept below confirms it from the server's side.
    EXPECT_TRUE(connected == 0 || connected == -9) << connected;
    const int peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    // Unaligned data: one byte to the word boundary, whole words, then bytes.
    rig.pokeBytes(0x2003, "hello world");
    // Marks where the recording stands, so that just the SEND's accesses are looked at.
    const size_t before = rig.ram.accesses.size();
    EXPECT_EQ(run(SEND, 0x104, {0, 0x2003, 11}), 11);
    std::vector<uint32_t> sizes;
    for (size_t n = before; n < rig.ram.accesses.size(); ++n)
        if (rig.ram.accesses[n].address >= 0x2000 && rig.ram.accesses[n].address < 0x3000)
            sizes.push_back(rig.ram.accesses[n].size);
    // From 0x2003: one byte up to 0x2004, words at 0x2004 and 0x2008, then single bytes at 0x200C
    // and 0x200D, 11 in all. The address filter leaves out the accesses to the request block at
    // 0x104.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{1, 4, 4, 1, 1}));
    char received[16] = {};
    ASSERT_EQ(::recv(peer, received, 11, MSG_WAITALL), 11);
    EXPECT_EQ(std::string(received, 11), "hello world");

    // A guest length of 2^32 - 1 moves at most 65,536 bytes.
    const std::string big(70000, 'z');
    ASSERT_EQ(::send(peer, big.data(), big.size(), 0), ssize_t(big.size()));
    // Placed right behind the 65,536 bytes a receive may fill, so a longer copy would overwrite
    // it.
    rig.pokeBytes(0x10000 + 65536, "GUARD");
    // Gives the bytes time to arrive. A receive that found just a few would pass without coming
    // near the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int32_t got = runUntilSettled(RECV, 0x108, {0, 0x10000, 0xFFFFFFFFu});
    // TCP may hand over fewer bytes than are under way, so the test checks a range and not an
    // exact count.
    EXPECT_GT(got, 0);
    EXPECT_LE(got, 65536);
    EXPECT_EQ(rig.peekBytes(0x10000, 4), "zzzz");
    EXPECT_EQ(rig.peekBytes(0x10000 + 65536, 5), "GUARD");

    EXPECT_EQ(run(CLOSE, 0x100, {0}), 0);
    ::close(peer);
    ::close(server);
}

TEST_F(SocketBridgeBench, AcceptOfALoopbackClientAndAddressCapacities) {
    const int32_t listener = run(SOCKET, 0x100, {1, 1, 0});
    ASSERT_EQ(listener, 0);
    EXPECT_EQ(run(LISTEN, 0x100, {0, 2}), 0);
    // Capacity 2 cannot hold an IPv4 address: -3, buffer untouched.
    rig.pokeBytes(0x500, "ABCD");
    rig.poke32(0x510, 2);
    EXPECT_EQ(run(GETSOCKNAME, 0x100, {0, 0x500, 0x510, 0}), -3);
    EXPECT_EQ(rig.peekBytes(0x500, 4), "ABCD");
    // Exactly the size of an IPv4 address is enough.
    rig.poke32(0x510, 4);
    EXPECT_EQ(run(GETSOCKNAME, 0x100, {0, 0x500, 0x510, 0x520}), 0);
    EXPECT_EQ(rig.peekBytes(0x500, 4), std::string("\x7f\x00\x00\x01", 4));
    // The port fills the lower half of its word, so the cast drops the other two bytes.
    const uint16_t port = static_cast<uint16_t>(rig.peek32(0x520));
    ASSERT_NE(port, 0);

    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    rig.poke32(0x610, 32);
    // Cleared first, so a nonzero port must have come from the ACCEPT.
    rig.poke32(0x620, 0);
    EXPECT_EQ(runUntilSettled(ACCEPT, 0x200, {0, 0x600, 0x610, 0x620}), 1);
    EXPECT_EQ(rig.peek32(0x610), 4u);
    EXPECT_EQ(rig.peekBytes(0x600, 4), std::string("\x7f\x00\x00\x01", 4));
    // The client's port was picked by the host, so the check asks just that one was delivered.
    EXPECT_NE(rig.peek32(0x620) & 0xFFFF, 0u);
    ::close(client);
}

// The port is the low half of the word: 0xABCD0000 means port 0, even though the word is not zero.
TEST_F(SocketBridgeBench, BindToPortZeroAnswersMinusThree) {
    ASSERT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 0);
    rig.pokeBytes(0x1000, std::string("\x7f\x00\x00\x01", 4));
    EXPECT_EQ(run(BIND, 0x100, {0, 0x1000, 4, 0xABCD0000u}), -3);
}

TEST_F(SocketBridgeBench, TheLastBridgeClosesTheTableAndANewOneStartsEmpty) {
    // Counted before the first socket, as a difference is what matters: other descriptors of the
    // process are open too.
    const int before = zrk_test::openDescriptors();
    ASSERT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 0);
    ASSERT_EQ(run(SOCKET, 0x100, {1, 2, 0}), 1);
    EXPECT_EQ(zrk_test::openDescriptors(), before + 2);
    // From here on `rig` refers to a destroyed bridge, so the fixture's run() can no longer be
    // used; the rest goes through nextRig with its own RAM.
    bridge_.reset();
    EXPECT_EQ(zrk_test::openDescriptors(), before);
    const loom::FactoryHandle factory(KPX::makeVSocketBridgeFactory());
    std::unique_ptr<loom::ComponentBase> next(factory->instantiate("board:kpx_vsocket", nullptr, {}));
    BridgeRig nextRig(*next);
    nextRig.poke32(0x104, 1);
    nextRig.poke32(0x108, 2);
    nextRig.poke32(0x10C, 0);
    EXPECT_EQ(nextRig.writeRegister(SOCKET, 0x100), qfx::Tx_Result::OK);
    // Handle 0 and not 2: nothing of the earlier numbering is carried over.
    EXPECT_EQ(nextRig.peek32(0x100), 0u);
}

}  // namespace
}  // namespace bridges_test
