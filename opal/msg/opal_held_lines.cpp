#include "opal/msg/opal_held_lines.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "runtime/singleton_registry.h"

namespace opal {
namespace r0main {

namespace {

// The groups whose rates may hold a count.
struct Holding {
    std::mutex mutex;
    std::set<OpalHeldLines*> groups;
};

// One for the process, so that the debug server's loop says the counts of
// the groups another copy of the layer made; made on the first group's
// construction, so it outlives every group.
Holding& holdingGroups() {
    static Holding* const made = findOrMakeSingleton<Holding>("OpalHeldLineGroups");
    return *made;
}

}  // namespace

OpalHeldLines::OpalHeldLines(OpalLogger& logger, std::vector<Line> lines)
    : logger_(logger), lines_(std::move(lines)) {
    holdingGroups();
    for (const Line& line : lines_) line.rate->heldIn(this);
}

OpalHeldLines::~OpalHeldLines() {
    {
        Holding& all = holdingGroups();
        std::lock_guard<std::mutex> lock(all.mutex);
        all.groups.erase(this);
    }
    for (const Line& line : lines_) line.rate->heldIn(nullptr);
    say(Clock::now(), true);
}

void OpalHeldLines::holding() {
    Holding& all = holdingGroups();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.groups.insert(this);
}

OpalHeldLines::Clock::time_point OpalHeldLines::sayAll(Clock::time_point now, bool final) {
    Holding& all = holdingGroups();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto due = Clock::time_point::max();
    for (auto group = all.groups.begin(); group != all.groups.end();) {
        const auto next = (*group)->say(now, final);
        group = next == Clock::time_point::max() ? all.groups.erase(group) : std::next(group);
        due = std::min(due, next);
    }
    return due;
}

OpalHeldLines::Clock::time_point OpalHeldLines::say(Clock::time_point now, bool final) {
    auto due = Clock::time_point::max();
    for (const Line& line : lines_) {
        if (uint64_t held = 0; line.rate->takeHeld(held, now, final))
            logger_.warning("%s\n", heldBackLine(line.kind, held).c_str());
        due = std::min(due, line.rate->due());
    }
    return due;
}

}  // namespace r0main
}  // namespace opal
