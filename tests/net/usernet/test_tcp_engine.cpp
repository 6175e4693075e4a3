// The TCP connection engine behind the fake world: batching of guest data
// toward the host, what flows toward the guest under its window and the
// in-flight limit, probes, retransmission, delayed acknowledgement, the
// close sequence and linger, failed host connects, resets and urgent data.
#include <gtest/gtest.h>

#include "tests/net/usernet/tcp_fixture.h"

namespace usernet_test {
namespace {

using namespace UserNetProxy::tcp_flag;
using UserNetProxy::host_tcp_socket;

// The step of 13 is odd, so the values repeat only after 256 bytes, and data that is shifted, lost
// or sent twice shows up in a comparison.
Bytes patternBytes(std::size_t count, uint8_t seed = 0) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13);
    return bytes;
}

// Counts payload only: a bare acknowledgement, or a FIN without data, adds nothing.
std::size_t dataBytes(const std::vector<Parsed>& segments) {
    std::size_t total = 0;
    for (const Parsed& p : segments) total += p.data.size();
    return total;
}

// The connection is gone with its socket, and nothing more was sent.
void expectDeletedSilently(TcpFixture& f) {
    EXPECT_EQ(f.connection(), nullptr);
    EXPECT_TRUE(f.world.tcp.empty());
    // Frames that a test has not taken yet count as well, so an expected reset or ICMP message
    // must be taken before this is called.
    EXPECT_TRUE(f.world.frames.empty());
}

TEST(UserNetTcpEngine, UnpushedGuestDataWaitsForTheForwardWaitPushedDataGoesAtOnce) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    f.send(kAck, bytesOf("0123456789"));
    host.drainWrites();
    // The forward wait is 8 ms: after 7 the data is still held back, and one more millisecond
    // releases it.
    f.advance(7);
    host.drainWrites();
    EXPECT_TRUE(host.written.empty());
    f.advance(1);
    host.drainWrites();
    EXPECT_EQ(host.written, bytesOf("0123456789"));

    f.send(kAck | kPsh, bytesOf("abc"));
    host.drainWrites();
    EXPECT_EQ(host.written, bytesOf("0123456789abc"));
}

TEST(UserNetTcpEngine, AFilledSendBufferIsWrittenWithoutWaiting) {
    TcpFixture f;
    f.stack.tcp.set_options({"tcp.send_buffer", "1k"});
    FakeTcpSocket& host = f.establish();
    // Without a push, 1000 of the 1024 bytes only wait. The next 24 fill the buffer exactly, and
    // the write is due although the clock has not moved.
    f.send(kAck, patternBytes(1000));
    host.drainWrites();
    EXPECT_TRUE(host.written.empty());
    f.send(kAck, patternBytes(24));
    host.drainWrites();
    EXPECT_EQ(host.written.size(), 1024u) << "the window is closed, no push will come";
}

TEST(UserNetTcpEngine, GuestDataIsAcknowledgedAfterTheDelayOrWithTheNextSegment) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    f.send(kAck | kPsh, bytesOf("hello"));
    host.drainWrites();
    EXPECT_TRUE(f.segments().empty()) << "a write of less than an MSS sends no window update";
    // The acknowledgement is due 18 ms after the data, so it is checked on both sides of that
    // moment.
    f.advance(17);
    EXPECT_TRUE(f.segments().empty());
    f.advance(1);
    const Parsed ack = f.only();
    EXPECT_EQ(ack.flags, kAck);
    EXPECT_EQ(ack.acknowledgement, f.guestSequence);
    EXPECT_EQ(ack.window, 32768);

    f.send(kAck | kPsh, bytesOf("more"));
    host.arrive(bytesOf("reply"));
    const Parsed reply = f.only();
    EXPECT_EQ(reply.data, bytesOf("reply"));
    EXPECT_EQ(reply.acknowledgement, f.guestSequence) << "the acknowledgement rides along";
    // The reply has already carried the acknowledgement, so the delay that began with "more" must
    // pass without a segment of its own.
    f.advance(18);
    EXPECT_TRUE(f.segments().empty());
}

TEST(UserNetTcpEngine, WithoutDelayedAcknowledgementDataIsAcknowledgedAtOnce) {
    TcpFixture f;
    f.stack.tcp.set_options({"tcp.dack", "off"});
    f.establish();
    f.send(kAck, bytesOf("x"));
    EXPECT_EQ(f.only().acknowledgement, f.guestSequence);
}

// Guest data while the host connect is under way leaves an acknowledgement
// pending; once it and the retransmission are both due, one timer call
// takes both, so the world is not called again at once.
TEST(UserNetTcpEngine, OneTimerCallTakesADueAcknowledgementWithADueRetransmission) {
    TcpFixture f;
    f.sendSyn();
    f.send(kAck | kPsh, bytesOf("GET"));
    auto* c = f.connection();
    ASSERT_NE(c, nullptr);
    // The clock is moved by hand, so that the single timer_expired call below finds both deadlines
    // passed.
    f.world.clock += 3000;
    ASSERT_LE(c->next_deadline(), f.world.clock);
    c->timer_expired();
    // The next deadline must lie strictly ahead; one that is already due would have the world call
    // again without any wait.
    EXPECT_GT(c->next_deadline(), f.world.clock);
}

TEST(UserNetTcpEngine, HostDataFlowsUnderTheInFlightLimitInSegmentsOfTheMss) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish(1460, -1, 65535);
    const Bytes stream = patternBytes(100000);
    host.arrive(stream);
    Bytes received;
    for (int burst = 0; burst < 5; ++burst) {
        const auto segments = f.segments();
        ASSERT_FALSE(segments.empty());
        // The in-flight limit is three segments, 3 * 1460 = 4380 bytes, well below the guest's
        // window of 65535. The first burst may be smaller, but the later ones must fill all three.
        EXPECT_LE(dataBytes(segments), 4380u);
        for (const Parsed& p : segments) {
            EXPECT_LE(p.data.size(), 1460u);
            received.insert(received.end(), p.data.begin(), p.data.end());
        }
        EXPECT_EQ(segments.back().flags & kPsh, kPsh);
        if (burst > 0) {
            EXPECT_EQ(segments.size(), 3u);
            // Only the last segment of a burst carries the push; the first goes out with a plain
            // acknowledgement flag.
            EXPECT_EQ(segments.front().flags, kAck);
        }
        // The acknowledgement empties the flight, and the read then brings in data for the next
        // burst.
        f.send(kAck);
        host.serveReads();
    }
    // Five bursts carry at most 21900 of the 100000 bytes, so what was received is compared with
    // the front of the stream.
    EXPECT_EQ(received, Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(received.size())));
}

// A world that reads once per poll round, with the guest acknowledging
// everything before the next round: the buffer must still grow, or each
// round would carry only its initial size.
TEST(UserNetTcpEngine, AStreamAcknowledgedAtOnceGrowsTheBufferOneReadPerRound) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish(1460, -1, 65535);
    const Bytes stream = patternBytes(100000);
    // The bytes are laid in the socket directly, so that they are read only by the one readable
    // call of each round.
    host.incoming.assign(stream.begin(), stream.end());
    std::size_t lastRound = 0;
    for (int round = 0; round < 8; ++round) {
        f.connection()->readable(false);
        lastRound = dataBytes(f.segments());
        f.send(kAck);
    }
    EXPECT_EQ(lastRound, 4380u);
}

TEST(UserNetTcpEngine, AClosedWindowIsProbedEvery100Milliseconds) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    host.arrive(bytesOf("abcd"));
    ASSERT_EQ(f.only().data, bytesOf("abcd"));
    // Acknowledges "abcd" and closes the window in the same segment, so "efgh" has to stay in the
    // buffer.
    f.send(kAck, {}, 0);
    host.arrive(bytesOf("efgh"));
    EXPECT_TRUE(f.segments().empty());
    const uint32_t acked = f.stackNext;
    for (int probe = 0; probe < 3; ++probe) {
        f.advance(99);
        EXPECT_TRUE(f.segments().empty());
        f.advance(1);
        const Parsed p = f.only();
        EXPECT_EQ(p.data.size(), 1u);
        // The probe repeats the last byte the guest has acknowledged, one below the next new
        // number. It carries nothing new into the closed window, yet the guest has to answer it
        // with its current window.
        EXPECT_EQ(p.sequence, acked - 1);
        EXPECT_EQ(p.flags, kAck | kPsh);
        // Puts the number back, so that the guest's next acknowledgement still names the end of
        // "abcd".
        f.stackNext = acked;
    }
    f.send(kAck, {}, 1000);
    EXPECT_EQ(f.only().data, bytesOf("efgh"));
}

TEST(UserNetTcpEngine, LostDataIsRetransmittedWithBackOffUntilTheConnectionIsDeleted) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    const Bytes stream = patternBytes(4000);
    host.arrive(stream);
    const auto first = f.segments();
    // 4000 bytes fit under the limit of 4380, so the whole stream is in flight before the first
    // timeout.
    ASSERT_EQ(dataBytes(first), 4000u);
    const uint32_t oldest = first.front().sequence;
    // The wait doubles after each retransmission. Six of them go unanswered, and when the seventh
    // wait of 192000 ms ends, the connection is given up without a reset.
    const uint64_t gaps[] = {3000, 6000, 12000, 24000, 48000, 96000};
    for (const uint64_t gap : gaps) {
        f.advance(gap - 1);
        EXPECT_TRUE(f.segments().empty()) << gap;
        f.advance(1);
        const auto again = f.segments();
        ASSERT_FALSE(again.empty()) << gap;
        EXPECT_EQ(again.front().sequence, oldest);
        // One full segment of 1460 bytes and 200 bytes of the next, not the whole 4000 again.
        EXPECT_EQ(dataBytes(again), 1660u) << "at most MSS + 200 bytes";
        EXPECT_EQ(again.front().data, Bytes(stream.begin(), stream.begin() + 1460));
    }
    f.advance(192000);
    expectDeletedSilently(f);
}

TEST(UserNetTcpEngine, AnAcknowledgementEndsTheRecovery) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    host.arrive(patternBytes(3000));
    f.segments();
    f.advance(3000);
    f.segments();
    f.send(kAck);
    const auto rest = f.segments();
    EXPECT_EQ(dataBytes(rest), 0u) << "all 3000 bytes acknowledged";
    // 6000 ms is the doubled wait that would follow the first retransmission, so a timer still
    // running would show here.
    f.advance(6000);
    EXPECT_TRUE(f.segments().empty()) << "the timer stopped";
}

TEST(UserNetTcpEngine, DuplicateAcknowledgementsAfterTheFinLeaveTheRetransmissionToFillTheHole) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    const uint32_t hole = f.stackNext;
    host.arrive(patternBytes(3000));
    host.closeFromHost();
    ASSERT_EQ(f.segments().back().flags & kFin, kFin);
    // Builds the segment from its fields, because the guest has to acknowledge a number of the
    // test's choosing here.
    const auto acknowledge = [&f](uint32_t number) {
        TcpFields fields;
        fields.sequence = f.guestSequence;
        fields.acknowledgement = number;
        fields.flags = kAck;
        f.sendRaw(fields);
    };
    // The guest lost the first segment and answers each later one with the
    // acknowledgement of the hole.
    for (int i = 0; i < 10; ++i) {
        acknowledge(hole);
        EXPECT_TRUE(f.segments().empty()) << "no FIN again for duplicate acknowledgement " << i;
        f.advance(100);
    }
    // Ten rounds of 100 ms and these 2000 make 3000 ms. The duplicates must not have put the timer
    // off.
    f.advance(2000);
    const auto again = f.segments();
    ASSERT_FALSE(again.empty()) << "the retransmission is due 3000 ms after the FIN";
    EXPECT_EQ(again.front().sequence, hole);
    // This covers the 3000 data bytes but not the FIN, which takes the sequence number right after
    // them and is therefore still owed.
    acknowledge(hole + 3000);
    const auto rest = f.segments();
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest.front().flags & kFin, kFin) << "the FIN follows the retransmitted data";
}

TEST(UserNetTcpEngine, BothSidesCloseThenTheConnectionLingers) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    host.arrive(bytesOf("last words"));
    host.closeFromHost();
    auto segments = f.segments();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().flags & kFin, kFin) << "after the buffered data";

    // Data and FIN come in one segment, so the data has to be written to the host before its side
    // is shut down, or "bye" would be lost.
    f.send(kAck | kPsh | kFin, bytesOf("bye"));
    host.drainWrites();
    EXPECT_EQ(host.written, bytesOf("bye"));
    EXPECT_TRUE(host.shutDown) << "the guest's FIN becomes a half close";
    segments = f.segments();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().acknowledgement, f.guestSequence) << "the FIN is acknowledged";
    EXPECT_TRUE(f.connection()->closing());

    // The linger lasts 120000 ms, checked one millisecond before its end and at it.
    f.advance(119999);
    ASSERT_NE(f.connection(), nullptr);
    f.segments();
    f.advance(1);
    expectDeletedSilently(f);
}

TEST(UserNetTcpEngine, TheGuestClosesFirst) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    f.send(kAck | kFin);
    EXPECT_TRUE(host.shutDown);
    EXPECT_EQ(f.only().acknowledgement, f.guestSequence);
    // The guest's FIN ends only its own direction, so host data still has to reach it.
    host.arrive(bytesOf("still talking"));
    EXPECT_EQ(f.only().data, bytesOf("still talking"));
    f.send(kAck);
    host.closeFromHost();
    EXPECT_EQ(f.only().flags, kAck | kFin);
    // Acknowledges the stack's FIN; with both directions finished, the connection counts as
    // closing.
    f.send(kAck);
    EXPECT_TRUE(f.connection()->closing());
}

TEST(UserNetTcpEngine, FailedHostConnectsReachTheGuest) {
    {
        TcpFixture f;
        f.sendSyn();
        f.socket().finishConnect(host_tcp_socket::kRefused);
        const Parsed p = f.only();
        EXPECT_EQ(p.flags, kRst | kAck);
        // The SYN carried no acknowledgement to take a sequence number from, so the reset has 0
        // and acknowledges the SYN itself, which takes one number.
        EXPECT_EQ(p.sequence, 0u);
        EXPECT_EQ(p.acknowledgement, TcpFixture::kGuestIsn + 1);
        expectDeletedSilently(f);
    }
    {
        TcpFixture f;
        f.sendSyn();
        f.socket().finishConnect(host_tcp_socket::kUnreachable);
        const Parsed p = parse(f.world.takeFrames().at(0));
        EXPECT_EQ(p.protocol, 1);
        EXPECT_EQ(p.source, kGateway);
        // ICMP type 3 with code 1 is host unreachable, and it comes from the gateway's address.
        EXPECT_EQ(p.payload.at(0), 3);
        EXPECT_EQ(p.payload.at(1), 1);
        expectDeletedSilently(f);
    }
    {
        TcpFixture f;
        f.sendSyn();
        f.socket().finishConnect(host_tcp_socket::kTimedOut);
        expectDeletedSilently(f);
    }
    {
        TcpFixture f;
        // Set before the SYN, so the connect fails while the SYN is still being handled and no
        // later finishConnect is needed.
        f.world.connectState = host_tcp_socket::kRefused;
        f.sendSyn();
        EXPECT_EQ(f.only().flags, kRst | kAck) << "a connect refused at once";
        expectDeletedSilently(f);
    }
}

TEST(UserNetTcpEngine, AGuestResetCountsOnlyInsideTheWindow) {
    TcpFixture f;
    f.establish();
    // 100000 lies far beyond the announced window of 32768, so this reset has to be ignored.
    f.guestSequence += 100000;
    f.send(kRst);
    ASSERT_NE(f.connection(), nullptr);
    f.guestSequence -= 100000;
    f.send(kRst);
    expectDeletedSilently(f);
}

TEST(UserNetTcpEngine, HostSocketFailures) {
    {
        TcpFixture f;
        FakeTcpSocket& host = f.establish();
        host.failSend = true;
        f.send(kAck | kPsh, bytesOf("x"));
        host.drainWrites();
        EXPECT_EQ(f.only().flags, kRst | kAck) << "a failed write resets the guest";
        expectDeletedSilently(f);
    }
    {
        TcpFixture f;
        FakeTcpSocket& host = f.establish();
        // A failed read, unlike a failed write, removes the connection without a reset to the
        // guest.
        host.failReceive = true;
        host.serveReads();
        expectDeletedSilently(f);
    }
}

TEST(UserNetTcpEngine, AFullSendBufferCutsGuestDataAndAcknowledgesTheCut) {
    TcpFixture f;
    f.stack.tcp.set_options({"tcp.send_buffer", "1k"});
    FakeTcpSocket& host = f.establish();
    // The host takes nothing, so the buffer stays full. Of the 1460 bytes 1024 are kept and the
    // last 436 dropped, and the acknowledgement stops at the cut so that the guest sends those
    // again.
    host.sendRoom = 0;
    const Bytes data = patternBytes(1460);
    f.send(kAck | kPsh, data);
    f.advance(18);
    const Parsed ack = f.only();
    EXPECT_EQ(ack.acknowledgement, f.guestSequence - 1460 + 1024);
    EXPECT_EQ(ack.window, 0);
    host.sendRoom = INT32_MAX;
    host.drainWrites();
    EXPECT_EQ(host.written, Bytes(data.begin(), data.begin() + 1024));
    EXPECT_EQ(f.only().window, 1024) << "the freed window is announced";
}

TEST(UserNetTcpEngine, UrgentDataCrossesBothWays) {
    TcpFixture f;
    FakeTcpSocket& host = f.establish();
    // The urgent pointer of 3 counts from the segment's first byte to just past "c", so all three
    // bytes belong to the urgent write.
    f.send(kAck | kPsh | kUrg, bytesOf("abc"), 65535, 3);
    host.drainWrites();
    EXPECT_EQ(host.urgentWrites, std::vector<Bytes>{bytesOf("abc")})
        << "out of band, ending with the urgent byte";

    host.arrive(bytesOf("xyz"), true);
    const auto segments = f.segments();
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(dataBytes(segments), 3u);
    const Parsed& last = segments.back();
    EXPECT_EQ(last.flags & kUrg, kUrg);
    // Sequence and pointer are added up, so the check holds however the three bytes are split into
    // segments.
    EXPECT_EQ(last.sequence + last.urgentPointer, segments.front().sequence + 3)
        << "just past the urgent byte";
}

}  // namespace
}  // namespace usernet_test
