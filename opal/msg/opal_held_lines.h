#pragma once
// The rates of lines kept by owners that have no loop of their own in which
// to say the count a rate held back (the instances' kinds of lines): the
// process's debug server says those counts from its loop (sayAll), looking
// only at the groups whose rates hold some, whichever copy of the layer made
// them, and a group says what is left when it goes. Any thread may ask.

#include <vector>

#include "opal/msg/opal_line_rate.h"
#include "opal/msg/opal_logger.h"

namespace opal {
namespace r0main {

class OpalHeldLines {
public:
    using Clock = OpalLineRate::Clock;
    struct Line {
        OpalLineRate* rate;
        const char* kind;  // names the lines, as heldBackLine says them
    };

    // The logger and the rates must outlive the group.
    OpalHeldLines(OpalLogger& logger, std::vector<Line> lines);
    ~OpalHeldLines();
    OpalHeldLines(const OpalHeldLines&) = delete;
    OpalHeldLines& operator=(const OpalHeldLines&) = delete;

    // Says the counts whose interval is over (every count: final) of every
    // group that holds some; returns when the next is due, max() while none
    // is held.
    static Clock::time_point sayAll(Clock::time_point now, bool final = false);

private:
    friend class OpalLineRate;
    // One of the rates began to hold lines back.
    void holding();
    Clock::time_point say(Clock::time_point now, bool final);

    OpalLogger& logger_;
    const std::vector<Line> lines_;
};

}  // namespace r0main
}  // namespace opal
