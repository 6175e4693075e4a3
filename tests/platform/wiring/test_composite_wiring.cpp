// The shared wiring code over a small composite: link, loop and window
// rows, the address-map control port around the windows, a port a child
// does not publish, a pair that refuses to bind, and a step run alone.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/platform/wiring/wiring_fixture.h"

namespace {

using namespace wiring_test;
using gen::childEach;
using gen::childElement;
using gen::childEnd;
using gen::ownEach;
using gen::ownEnd;

// clang-format off
constexpr gen::WiringRow kRows[] = {
    gen::linkRow(1, ownEnd(kSigIn, "sig_in"), childEnd("a", "in")),
    gen::loopRow(2, 2, childEach("a", "outs", 1), ownEach(kSigOut, "sig_out")),
    gen::linkRow(3, childEnd("a", "out"), childEnd("b", "in")),
    gen::windowRow(4, "decoder", 0x1000, 0x1FFF, 0x0, 0xFFF, childEnd("b", "bus")),
    gen::linkRow(5, childEnd("c", "out"), childElement("b", "ins", 0)),
    gen::linkRow(6, childEnd("a", "out"), childEnd("b", "missing")),
    gen::windowRow(7, "decoder", 0x0, 0xFFFFFFFF, 0x10000000, 0x1000FFFF, childEnd("c", "bus")),
    gen::linkRow(8, childEnd("a", "out"), childElement("b", "ins", 1)),
    gen::loopRow(9, 3, childEach("c", "outs"), childEach("b", "ins", 1)),
};
// Each entry is the step number, then its first and last row, both included. Step 1 has no window
// row, while steps 2 and 3 have one each (rows 4 and 7), which the window test below counts on.
constexpr gen::WiringStep kSteps[] = {{1, 1, 3}, {2, 4, 6}, {3, 7, 9}};
// clang-format on
const gen::WiringTable kTable = {kRows, std::size(kRows), kSteps, std::size(kSteps)};

// True once something has bound mapRange on the control port. Declaring windows must leave it
// unbound.
bool controlBound(TestComposite& composite) {
    return !composite.wiring().addressMapControl().connector.mapRange.isUnbound();
}

TEST(CompositeWiring, LinksAndLoopsBindTheirEndsInRowOrder) {
    TestComposite composite(kTable);
    // Row 6 names a port that b lacks, and the report goes to stdout; capturing keeps it out of
    // the test's own output.
    testing::internal::CaptureStdout();
    composite.wiring().connectAll();
    testing::internal::GetCapturedStdout();

    composite.driveOwnInput(0);
    // Rows 3 and 8 both start at a's "out", so this one value reaches b twice, in row order: "in"
    // first, then "ins[1]". Row 6 between them adds nothing.
    composite.part("a").drive(1);
    // outs[1] leads to own element 0, which has no receiver here, so neither a nor b records this
    // value.
    composite.part("a").driveElement(1, 0);
    EXPECT_EQ(composite.part("a").received, std::vector<std::string>{"in 0"});
    EXPECT_EQ(composite.part("b").received, (std::vector<std::string>{"in 1", "ins[1] 1"}));

    // Row 2 binds a's elements 1 and 2 to the own elements 0 and 1.
    TestPart probe("board:probe");
    // Run 1 of row 2 joins outs[2] to sig_out[1], where the probe listens. outs[0] lies before the
    // loop's first element, so driving it must add no second record.
    composite.ownPort(kSigOut, 1)->connectTo(probe.findPort("in"));
    composite.part("a").driveElement(2, 0);
    composite.part("a").driveElement(0, 0);
    EXPECT_EQ(probe.received, std::vector<std::string>{"in 0"});
}

TEST(CompositeWiring, WindowsStayDeclaredAndTheControlPortIsNamedBeforeTheFirst) {
    TestComposite composite(kTable);
    gen::Builtin__AddressablePortProtocol_45& control = composite.wiring().addressMapControl();
    // Rows 1 to 3 are links and a loop, so the control port must still be without its name and
    // parent afterwards.
    composite.wiring().runStep(1);
    EXPECT_NE(control.getName(), "tmp_addressmap_control");
    EXPECT_EQ(control.getParent(), nullptr);

    testing::internal::CaptureStdout();
    composite.wiring().runStep(2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(control.getName(), "tmp_addressmap_control");
    EXPECT_EQ(control.getParent(), &composite);
    EXPECT_FALSE(controlBound(composite));
    // Row 4 is the only window so far; the missing port of row 6 does not undo it.
    ASSERT_EQ(composite.decoder().mappingCount(), 1u);

    composite.wiring().runStep(3);
    EXPECT_FALSE(controlBound(composite));
    ASSERT_EQ(composite.decoder().mappingCount(), 2u);
    // Mappings are indexed in the order their rows ran, so 0 is row 4's window and 1 is row 7's.
    qfx::BusDecoder::BusMapping* first = composite.decoder().mappingAt(0);
    qfx::BusDecoder::BusMapping* second = composite.decoder().mappingAt(1);
    EXPECT_EQ(first->getName(), "qfxbus_m_range[1000..1fff]");
    EXPECT_EQ(second->getName(), "qfxbus_m_range[0..ffffffff]");
    EXPECT_EQ(first->targetBase, 0x0u);
    EXPECT_EQ(second->targetBase, 0x10000000u);
    // The size comes from the inclusive target range: 0x1000FFFF - 0x10000000 + 1 = 0x10000,
    // although the window itself spans the whole 32-bit space.
    EXPECT_EQ(second->targetSize, 0x10000u);
    EXPECT_FALSE(first->connector.doReadAccess.isUnbound());
    EXPECT_FALSE(second->connector.doReadAccess.isUnbound());
    // The newest window holding an address serves it.
    EXPECT_EQ(composite.decoder().lookup(0x1800), second);
}

TEST(CompositeWiring, AMissingPortIsReportedBindsNothingAndTheRowsGoOn) {
    TestComposite composite(kTable);
    testing::internal::CaptureStdout();
    composite.wiring().runStep(2);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("findPort() failed for 'missing' in board.composite.b"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Published ports are:"), std::string::npos);

    // All ports named in rows 7 to 9 exist, so this step must print nothing. The earlier capture
    // ended when its text was fetched, so a new one is started.
    testing::internal::CaptureStdout();
    composite.wiring().runStep(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    composite.part("a").drive(0);
    // Row 8 bound; row 3 did not run: only step 2 and 3 ran.
    EXPECT_EQ(composite.part("b").received, std::vector<std::string>{"ins[1] 0"});
}

TEST(CompositeWiring, AStepRunsAloneAndAnUnknownStepIsRefused) {
    TestComposite composite(kTable);
    composite.wiring().runStep(3);
    // Run 2 of row 9 joins c's outs[2] to b's ins[1 + 2], hence "ins[3]".
    composite.part("c").driveElement(2, 0);
    // Only row 8 carries a's "out" here, since row 3 belongs to step 1; b's "in" therefore stays
    // silent.
    composite.part("a").drive(1);
    EXPECT_EQ(composite.part("b").received, (std::vector<std::string>{"ins[3] 0", "ins[1] 1"}));
    EXPECT_EQ(composite.decoder().mappingCount(), 1u);
    EXPECT_THROW(composite.wiring().runStep(4), std::out_of_range);
}

// A signal port against the value port: both names are found, so the failure comes from the
// binding and not from the port lookup.
constexpr gen::WiringRow kIncompatibleRows[] = {
    gen::linkRow(1, childEnd("a", "out"), childEnd("b", "value")),
};
constexpr gen::WiringStep kIncompatibleSteps[] = {{1, 1, 1}};

// The composite is built inside the statement because EXPECT_EXIT runs it in a child process,
// which the refused binding ends. The DeathTest suffix makes googletest run this suite before the
// ordinary ones.
TEST(CompositeWiringDeathTest, APairThatRefusesToBindEndsTheProcessWithStatusOne) {
    const gen::WiringTable table = {kIncompatibleRows, 1, kIncompatibleSteps, 1};
    EXPECT_EXIT(
        {
            TestComposite composite(table);
            composite.wiring().connectAll();
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
