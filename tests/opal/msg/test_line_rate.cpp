// A line a peer can repeat: the first at once, then at most one per
// interval, each telling how many were held back since the last; a known
// writer's first in the interval is written all the same: each instance's,
// and up to 64 connections', a connection counting once however many
// instances write for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "opal/msg/opal_held_lines.h"
#include "opal/msg/opal_line_rate.h"
#include "opal/msg/opal_request_origin.h"

namespace {

using opal::r0main::heldBackLine;
using opal::r0main::heldBackText;
using opal::r0main::OpalHeldLines;
using opal::r0main::OpalLineRate;
using opal::r0main::OpalLineWriter;
using opal::r0main::OpalLogger;
using std::chrono::milliseconds;

// Traced with the ten second interval: the line at 0 ms is written, those at 1 and 9999 ms are
// held, and the one at 10000 ms is written and tells of 2. The interval then runs from that
// written line, so 10001 ms is held. The line at 30000 ms tells of 1, and the one at 40000 ms
// comes exactly one interval later and is written with none held.
TEST(LineRate, OneLinePerIntervalWithTheCountHeldBack) {
    OpalLineRate rate(std::chrono::seconds(10));
    // Times are passed in, counted from the clock's epoch, so the test neither sleeps nor depends
    // on the real time.
    const OpalLineRate::Clock::time_point start{};
    struct Step {
        milliseconds at;
        bool written;
        uint64_t held;  // when written
    };
    const Step steps[] = {
        {milliseconds(0), true, 0},     {milliseconds(1), false, 0},     {milliseconds(9999), false, 0},
        {milliseconds(10000), true, 2}, {milliseconds(10001), false, 0}, {milliseconds(30000), true, 1},
        {milliseconds(40000), true, 0},
    };
    for (const Step& step : steps) {
        // No step expects 99, so a line that is admitted without its count being set fails the
        // check below.
        uint64_t held = 99;
        EXPECT_EQ(rate.admit(held, start + step.at), step.written) << step.at.count();
        if (step.written) {
            EXPECT_EQ(held, step.held) << step.at.count();
        }
    }
    EXPECT_EQ(heldBackText(0), "");
    EXPECT_EQ(heldBackText(199999), " (199999 more like it since the last)");
}

// A count can leave the rate in two ways: with the next admitted line, or through takeHeld when no
// such line comes. This test follows the second way, with due telling when to ask.
TEST(LineRate, TheCountHeldBackIsSaidOnceItsIntervalIsOverOrAtTheEnd) {
    OpalLineRate rate(std::chrono::seconds(10));
    const OpalLineRate::Clock::time_point start{};
    uint64_t held = 0;
    ASSERT_TRUE(rate.admit(held, start));
    // Nothing is held yet, so there is no time to wake up for, and the latest possible time stands
    // for that.
    EXPECT_EQ(rate.due(), OpalLineRate::Clock::time_point::max());
    EXPECT_FALSE(rate.takeHeld(held, start + milliseconds(20000)));  // none held
    EXPECT_FALSE(rate.admit(held, start + milliseconds(1)));
    EXPECT_FALSE(rate.admit(held, start + milliseconds(2)));
    // The last burst's count: due with the interval, not with a later line.
    EXPECT_EQ(rate.due(), start + milliseconds(10000));
    EXPECT_FALSE(rate.takeHeld(held, start + milliseconds(9999)));
    ASSERT_TRUE(rate.takeHeld(held, start + milliseconds(10000)));
    EXPECT_EQ(held, 2u);
    // Taking the count clears it, so a later call finds nothing to say, however much time has
    // passed.
    EXPECT_FALSE(rate.takeHeld(held, start + milliseconds(30000)));
    // Said on its own, it counts as the kind's line for the interval.
    EXPECT_FALSE(rate.admit(held, start + milliseconds(10001)));
    // The last argument asks for the count at once: the interval begun at 10000 ms would otherwise
    // keep it until 20000 ms.
    ASSERT_TRUE(rate.takeHeld(held, start + milliseconds(10002), true));
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(heldBackLine("Dropped responses", 3), "Dropped responses: 3 more since the last line");
}

// The count is shared by all writers of the rate, while the right to a first line belongs to each
// writer. The quiet writer's line at 4 ms therefore tells of 3: two from the noisy writer and one
// from no known writer. Its own held line at 5 ms is told by the noisy writer at 10000 ms.
TEST(LineRate, EachWritersFirstLineInAnIntervalIsWrittenWhileAnothersAreHeld) {
    OpalLineRate rate(std::chrono::seconds(10));
    const OpalLineRate::Clock::time_point start{};
    constexpr uint64_t kNoisy = 7, kQuiet = 8;
    struct Step {
        milliseconds at;
        const uint64_t* source;  // null: a line of no known writer
        bool written;
        uint64_t held;  // when written
    };
    const Step steps[] = {
        {milliseconds(0), &kNoisy, true, 0},     {milliseconds(1), &kNoisy, false, 0},
        {milliseconds(2), &kNoisy, false, 0},    {milliseconds(3), nullptr, false, 0},
        {milliseconds(4), &kQuiet, true, 3},     {milliseconds(5), &kQuiet, false, 0},
        {milliseconds(10000), &kNoisy, true, 1}, {milliseconds(10001), &kNoisy, false, 0},
        {milliseconds(10002), &kQuiet, true, 1}, {milliseconds(20002), nullptr, true, 0},
        {milliseconds(20003), &kNoisy, true, 0},
    };
    for (const Step& step : steps) {
        uint64_t held = 99;
        // Both calls work on the same rate, so a line without a writer adds to the count that a
        // known writer's line later tells.
        const bool written =
            step.source ? rate.admitFrom(OpalLineWriter::instance(*step.source), held, start + step.at)
                        : rate.admit(held, start + step.at);
        EXPECT_EQ(written, step.written) << step.at.count();
        if (step.written) {
            EXPECT_EQ(held, step.held) << step.at.count();
        }
    }
}

// Connections 0 to 63 use up the interval's 64 places. The next three lines are held for different
// reasons: connection 64 finds no place left, connection 0 has had its line, and connection 0 of
// router 1 is a 65th writer. Together they make the count of 3 taken at 10000 ms.
TEST(LineRate, AtMost64ConnectionsLinesAreWrittenInAnIntervalAndTheCountHeldStaysSaid) {
    OpalLineRate rate(std::chrono::seconds(10));
    const OpalLineRate::Clock::time_point start{};
    uint64_t held = 0;
    for (uint64_t source = 0; source < 64; ++source)
        EXPECT_TRUE(rate.admitFrom(OpalLineWriter::connection(source), held, start + milliseconds(source)))
            << source;
    EXPECT_FALSE(rate.admitFrom(OpalLineWriter::connection(64), held, start + milliseconds(70)));
    EXPECT_FALSE(rate.admitFrom(OpalLineWriter::connection(0), held, start + milliseconds(71)));
    // Another router's connection of the same number is another writer.
    EXPECT_FALSE(rate.admitFrom(OpalLineWriter::connection(0, 1), held, start + milliseconds(72)));
    // The count held back is said once the interval is over, which begins
    // the next: each writer has one line in it again.
    EXPECT_EQ(rate.due(), start + milliseconds(10000));
    ASSERT_TRUE(rate.takeHeld(held, start + milliseconds(10000)));
    EXPECT_EQ(held, 3u);
    EXPECT_TRUE(rate.admitFrom(OpalLineWriter::connection(64), held, start + milliseconds(10001)));
    EXPECT_TRUE(rate.admitFrom(OpalLineWriter::connection(0), held, start + milliseconds(10002)));
    EXPECT_TRUE(rate.admitFrom(OpalLineWriter::connection(0, 1), held, start + milliseconds(10003)));
    // The new interval gives connection 0 one line, not two: it was used at 10002 ms.
    EXPECT_FALSE(rate.admitFrom(OpalLineWriter::connection(0), held, start + milliseconds(10004)));
}

TEST(LineRate, EveryInstancesFirstLineIsWrittenHoweverManyWriteInAnInterval) {
    OpalLineRate rate(std::chrono::seconds(10));
    const OpalLineRate::Clock::time_point start{};
    uint64_t held = 0;
    for (uint64_t source = 0; source < 12; ++source)
        EXPECT_TRUE(rate.admitFrom(OpalLineWriter::instance(source), held, start + milliseconds(source)))
            << source;
    // Instance 3 had its line at 3 ms, so its second one in the interval is held.
    EXPECT_FALSE(rate.admitFrom(OpalLineWriter::instance(3), held, start + milliseconds(20)));
    // An instance and a connection numbered alike are two writers.
    EXPECT_TRUE(rate.admitFrom(OpalLineWriter::connection(3), held, start + milliseconds(21)));
}

// An origin that has nothing but a connection number, which is what tells one connection's lines
// from another's here. It reports itself connected, and as holding no instance.
class FakeOrigin : public opal::r0main::OpalRequestOrigin {
public:
    explicit FakeOrigin(uint64_t id) : id_(id) {}
    uint64_t connectionId() const override { return id_; }
    bool holdsInstance(uint64_t) const override { return false; }
    bool isProgramInstance(uint64_t) const override { return false; }
    bool connected() const override { return true; }
    const std::shared_ptr<opal::r0main::OpalConnectionBudget>& budget() const override { return budget_; }
    std::shared_ptr<const OpalRequestOrigin> keep() const override { return nullptr; }

private:
    uint64_t id_;
    // Stays empty, but has to be a member: budget() returns a reference, which must not outlive
    // what it refers to.
    std::shared_ptr<opal::r0main::OpalConnectionBudget> budget_;
};

// The writer is worked out when a line is written, from the work under way at that moment. While
// connection 5 is served, all three loggers count as that connection, so only the first gets a
// line. The second logger, held a moment before, is written at 3 ms because connection 6 is then
// being served.
TEST(LineSource, ALineCausedByAConnectionIsThatConnectionsWhicheverInstanceWritesIt) {
    OpalLineRate rate(std::chrono::seconds(10));
    const OpalLineRate::Clock::time_point start{};
    const OpalLogger first("A"), second("B"), third("C");
    uint64_t held = 0;
    const FakeOrigin flooder(5), other(6);
    {
        // Holds for this block only; it must end before the next origin is served, or lines would
        // still count as connection 5's.
        const opal::r0main::OpalServing serving(&flooder);
        EXPECT_TRUE(rate.admitFrom(first.lineSource.writer(), held, start));
        EXPECT_FALSE(rate.admitFrom(second.lineSource.writer(), held, start + milliseconds(1)));
        EXPECT_FALSE(rate.admitFrom(third.lineSource.writer(), held, start + milliseconds(2)));
    }
    {
        const opal::r0main::OpalServing serving(&other);
        EXPECT_TRUE(rate.admitFrom(second.lineSource.writer(), held, start + milliseconds(3)));
    }
    {
        // Acting for the program, an instance writes as itself.
        const opal::r0main::OpalProgramWork program(nullptr);
        EXPECT_TRUE(rate.admitFrom(third.lineSource.writer(), held, start + milliseconds(4)));
    }
    // The two lines held at 1 and 2 ms were told with the line at 3 ms, so the last admitted line
    // has none to tell.
    EXPECT_EQ(held, 0u);
}

// The first logger is gone before the second is built, so the second may get the same name and
// even the same address. Its id must still differ, or it would inherit a line already used up. A
// copy needs its own id for the same reason.
TEST(LineSource, EveryWriterIsASourceOfItsOwnEvenWhereAnEarlierOneWas) {
    uint64_t earlier = 0;
    {
        const OpalLogger logger("L");
        earlier = logger.lineSource.id();
    }
    const OpalLogger logger("L");
    const OpalLogger copy(logger);
    EXPECT_NE(logger.lineSource.id(), earlier);
    EXPECT_NE(copy.lineSource.id(), logger.lineSource.id());
}

// Returns what sayAll prints for the given time. The flush comes before the capture is read, since
// text still in the stdio buffer would be missing from it.
std::string said(OpalLineRate::Clock::time_point now, bool final = false) {
    testing::internal::CaptureStdout();
    OpalHeldLines::sayAll(now, final);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(HeldLines, TheLoopSaysTheLastBurstsCountOnceItsIntervalIsOverAndTheGroupWhatIsLeftAsItGoes) {
    OpalLogger logger("L");
    OpalLineRate lost(std::chrono::seconds(10));
    OpalLineRate stray(std::chrono::seconds(10));
    // Held by pointer so that the test can choose when the group goes. It is given the addresses
    // of the two rates, which are declared before it and so outlive it.
    auto group = std::make_unique<OpalHeldLines>(
        logger, std::initializer_list<OpalHeldLines::Line>{{&lost, "Lost"}, {&stray, "Stray"}});
    const auto start = OpalLineRate::Clock::now();
    uint64_t held = 0;
    EXPECT_EQ(OpalHeldLines::sayAll(start), OpalLineRate::Clock::time_point::max());
    ASSERT_TRUE(lost.admit(held, start));
    ASSERT_TRUE(stray.admit(held, start));
    EXPECT_FALSE(lost.admit(held, start + milliseconds(1)));
    EXPECT_FALSE(lost.admit(held, start + milliseconds(2)));
    EXPECT_EQ(said(start + milliseconds(9999)), "");
    // Besides printing, sayAll returns when it is next needed: here the moment the count of 2
    // falls due.
    EXPECT_EQ(OpalHeldLines::sayAll(start + milliseconds(9999)), start + milliseconds(10000));
    EXPECT_EQ(said(start + milliseconds(10000)), "L:Warning:Lost: 2 more since the last line\n");
    EXPECT_EQ(said(start + milliseconds(30000)), "");
    // A later burst, said by the group as it goes.
    EXPECT_FALSE(stray.admit(held, start + milliseconds(3)));
    testing::internal::CaptureStdout();
    // The group says the one held line as it is destroyed, without being told a time or waiting
    // for one.
    group.reset();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "L:Warning:Stray: 1 more since the last line\n");
    // With the group gone, even a final call finds nothing left to say.
    EXPECT_EQ(said(start + milliseconds(60000), true), "");
}

}  // namespace
