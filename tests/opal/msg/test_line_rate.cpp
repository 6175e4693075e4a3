// A line a peer can repeat: the first at once, then at most one per
// interval, each telling how many were held back since the last.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "opal/msg/opal_held_lines.h"
#include "opal/msg/opal_line_rate.h"

namespace {

using opal::r0main::heldBackLine;
using opal::r0main::heldBackText;
using opal::r0main::OpalHeldLines;
using opal::r0main::OpalLineRate;
using opal::r0main::OpalLogger;
using std::chrono::milliseconds;

TEST(LineRate, OneLinePerIntervalWithTheCountHeldBack) {
    OpalLineRate rate(std::chrono::seconds(10));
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
        uint64_t held = 99;
        EXPECT_EQ(rate.admit(held, start + step.at), step.written) << step.at.count();
        if (step.written) {
            EXPECT_EQ(held, step.held) << step.at.count();
        }
    }
    EXPECT_EQ(heldBackText(0), "");
    EXPECT_EQ(heldBackText(199999), " (199999 more like it since the last)");
}

TEST(LineRate, TheCountHeldBackIsSaidOnceItsIntervalIsOverOrAtTheEnd) {
    OpalLineRate rate(std::chrono::seconds(10));
    const OpalLineRate::Clock::time_point start{};
    uint64_t held = 0;
    ASSERT_TRUE(rate.admit(held, start));
    EXPECT_EQ(rate.due(), OpalLineRate::Clock::time_point::max());
    EXPECT_FALSE(rate.takeHeld(held, start + milliseconds(20000)));  // none held
    EXPECT_FALSE(rate.admit(held, start + milliseconds(1)));
    EXPECT_FALSE(rate.admit(held, start + milliseconds(2)));
    // The last burst's count: due with the interval, not with a later line.
    EXPECT_EQ(rate.due(), start + milliseconds(10000));
    EXPECT_FALSE(rate.takeHeld(held, start + milliseconds(9999)));
    ASSERT_TRUE(rate.takeHeld(held, start + milliseconds(10000)));
    EXPECT_EQ(held, 2u);
    EXPECT_FALSE(rate.takeHeld(held, start + milliseconds(30000)));
    // Said on its own, it counts as the kind's line for the interval.
    EXPECT_FALSE(rate.admit(held, start + milliseconds(10001)));
    ASSERT_TRUE(rate.takeHeld(held, start + milliseconds(10002), true));
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(heldBackLine("Dropped responses", 3), "Dropped responses: 3 more since the last line");
}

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
    EXPECT_EQ(OpalHeldLines::sayAll(start + milliseconds(9999)), start + milliseconds(10000));
    EXPECT_EQ(said(start + milliseconds(10000)), "L:Warning:Lost: 2 more since the last line\n");
    EXPECT_EQ(said(start + milliseconds(30000)), "");
    // A later burst, said by the group as it goes.
    EXPECT_FALSE(stray.admit(held, start + milliseconds(3)));
    testing::internal::CaptureStdout();
    group.reset();
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "L:Warning:Stray: 1 more since the last line\n");
    EXPECT_EQ(said(start + milliseconds(60000), true), "");
}

}  // namespace
