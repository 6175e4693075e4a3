// Wired-OR junctions in front of signal inputs with several drivers: what
// the receiver sees for sequences of calls over two and three drivers, and
// which inputs get a junction.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/wiring/wiring_fixture.h"

namespace {

using namespace wiring_test;
using gen::childEach;
using gen::childElement;
using gen::childEnd;
using gen::ownEnd;

// clang-format off
constexpr gen::WiringRow kJunctionRows[] = {
    // "in" of r: three drivers, a's row repeated.
    gen::linkRow(1, childEnd("a", "out"), childEnd("r", "in")),
    gen::linkRow(2, childEnd("b", "out"), childEnd("r", "in")),
    gen::linkRow(3, childEnd("a", "out"), childEnd("r", "in")),
    gen::linkRow(4, childEnd("c", "out"), childEnd("r", "in")),
    // ins[0]: two drivers, an array element and the own input.
    gen::linkRow(5, childElement("a", "outs", 0), childElement("r", "ins", 0)),
    gen::linkRow(6, ownEnd(kSigIn, "sig_in"), childElement("r", "ins", 0)),
    // ins[1]: one driver, bound twice.
    gen::linkRow(7, childElement("b", "outs", 1), childElement("r", "ins", 1)),
    gen::linkRow(8, childElement("b", "outs", 1), childElement("r", "ins", 1)),
    // value: a port of another protocol with two drivers.
    gen::linkRow(9, childEnd("a", "value"), childEnd("r", "value")),
    gen::linkRow(10, childEnd("b", "value"), childEnd("r", "value")),
};
constexpr gen::WiringStep kJunctionSteps[] = {{1, 1, 10}};
// clang-format on
const gen::WiringTable kJunctionTable = {kJunctionRows, std::size(kJunctionRows), kJunctionSteps,
                                         std::size(kJunctionSteps)};

struct Call {
    char driver;  // 'a', 'b', 'c' on "in"; 'x' (a's outs[0]) and 'o' (own input) on ins[0]
    int value;
};

struct SequenceCase {
    const char* title;
    std::vector<Call> calls;
    std::vector<std::string> received;
};

// clang-format off
const SequenceCase kSequences[] = {
    {"one asserts, another releases: the line stays asserted",
     {{'a', 0}, {'b', 1}, {'a', 1}}, {"in 0", "in 0", "in 1"}},
    {"two assert, both release in turn",
     {{'a', 0}, {'c', 0}, {'a', 1}, {'c', 1}}, {"in 0", "in 0", "in 0", "in 1"}},
    {"a single active driver passes every value unchanged",
     {{'b', 0}, {'b', 1}, {'b', 0}, {'b', 7}}, {"in 0", "in 1", "in 0", "in 7"}},
    {"another value while one is asserted is sent as asserted",
     {{'c', 0}, {'a', 5}, {'c', 3}}, {"in 0", "in 0", "in 3"}},
    {"two drivers: an element and the own input",
     {{'x', 0}, {'o', 1}, {'x', 1}, {'o', 0}, {'o', 1}}, {"ins[0] 0", "ins[0] 0", "ins[0] 1", "ins[0] 0", "ins[0] 1"}},
};
// clang-format on

void call(TestComposite& composite, const Call& c) {
    if (c.driver == 'x')
        composite.part("a").driveElement(0, c.value);
    else if (c.driver == 'o')
        composite.driveOwnInput(c.value);
    else
        composite.part(std::string(1, c.driver)).drive(c.value);
}

TEST(SignalJunctions, TheReceiverSeesTheWiredOrOfItsDrivers) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.title);
        TestComposite composite(kJunctionTable);
        composite.wiring().connectAll();
        for (const Call& each : c.calls) call(composite, each);
        EXPECT_EQ(composite.part("r").received, c.received);
    }
}

TEST(SignalJunctions, OnlySignalInputsWithSeveralDistinctDriversGetOne) {
    TestComposite composite(kJunctionTable);
    composite.wiring().connectAll();
    const gen::CompositeWiring& wiring = composite.wiring();
    ASSERT_NE(wiring.junctionBefore("r", "in"), nullptr);
    EXPECT_EQ(wiring.junctionBefore("r", "in")->inputCount(), 3u);
    ASSERT_NE(wiring.junctionBefore("r", "ins", 0), nullptr);
    EXPECT_EQ(wiring.junctionBefore("r", "ins", 0)->inputCount(), 2u);
    EXPECT_EQ(wiring.junctionBefore("r", "ins", 1), nullptr);
    EXPECT_EQ(wiring.junctionBefore("r", "value"), nullptr);
    EXPECT_EQ(wiring.junctionCount(), 2u);
}

// A loop row's runs each reach their own input: two of them meet another
// row's driver in a junction, the third binds alone, and the rows' step
// runs before the loop's.
// clang-format off
constexpr gen::WiringRow kLoopRows[] = {
    gen::loopRow(1, 3, childEach("a", "outs", 0), childEach("r", "ins", 0)),
    gen::linkRow(2, childElement("b", "outs", 2), childElement("r", "ins", 2)),
    gen::linkRow(3, childElement("c", "outs", 0), childElement("r", "ins", 0)),
};
constexpr gen::WiringStep kLoopSteps[] = {{1, 1, 1}, {2, 2, 3}};
// clang-format on
const gen::WiringTable kLoopTable = {kLoopRows, std::size(kLoopRows), kLoopSteps, std::size(kLoopSteps)};

TEST(SignalJunctions, EachRunOfALoopRowReachesItsOwnInput) {
    TestComposite composite(kLoopTable);
    composite.wiring().runStep(2);
    composite.wiring().runStep(1);
    EXPECT_EQ(composite.wiring().junctionCount(), 2u);
    composite.part("a").driveElement(2, 0);
    composite.part("b").driveElement(2, 1);  // a still asserts ins[2]
    composite.part("c").driveElement(0, 0);
    composite.part("a").driveElement(0, 1);  // c still asserts ins[0]
    composite.part("a").driveElement(1, 1);  // alone on ins[1]
    EXPECT_EQ(composite.part("r").received,
              (std::vector<std::string>{"ins[2] 0", "ins[2] 0", "ins[0] 0", "ins[0] 0", "ins[1] 1"}));
}

}  // namespace
