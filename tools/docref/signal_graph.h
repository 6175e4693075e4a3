// The wiring the program runs on (the top's, the board's and the processor
// subsystem's rows, platform/*/..._wiring.h) as one graph of port ends, and
// what the component reference reads from it: which block outputs reach a
// signal router or a core's non-maskable interrupt (through OR gates and
// the composites' own ports), and the rate of each block's clocks (through
// the clock dividers, from the top's 1 Hz master clock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zrk::docref {

// A block's output and the OR gates between it and what it drives.
struct SignalSource {
    std::string instance;            // below the board, as BoardInstance::path
    std::string output;              // "irq_out", "intr_out[1]"
    std::vector<std::string> gates;  // nearest the block first, below the board
};

// One output that reaches a signal router input.
struct InterruptSource {
    std::string instance;
    std::string output;
    std::string input;  // the router input it drives
};

// One output wired straight to a core's interrupt line, with no signal
// router between.
struct DirectLine {
    std::string instance;
    std::string output;
    std::string core;  // "cpu0"
    int line;
};

// One output that reaches the non-maskable interrupt of one or more cores.
struct NmiSource {
    SignalSource source;
    std::vector<std::string> cores;  // "cpu0", "cpu1", in the top's child order
};

// A clock input of a block and its rate.
struct ClockInput {
    std::string port;
    double hz;
};

// Every output that drives a router input, through OR gates where one
// stands between; in wiring order, the board's first.
std::vector<InterruptSource> interruptSources();

// Every output wired straight to a core's interrupt line, in wiring order.
std::vector<DirectLine> directLines();

// Every output that reaches a core's "nmi", in the order the wiring meets them.
std::vector<NmiSource> nmiSources();

// The processors below the top, in child order ("cpu0", "cpu1").
std::vector<std::string> coreNames();

// How many interrupt lines a core takes (its NUMIRQ).
int lineCountOf(const std::string& core);

// The clock inputs of a block below the board, in wiring order; empty for a
// block the wiring gives no clock.
std::vector<ClockInput> clocksOf(const std::string& instance);

}  // namespace zrk::docref
