#include "tools/docref/board_instances.h"

#include <algorithm>
#include <set>

#include "platform/signal_router_routes.h"
#include "tools/docref/uvo_dmac_rows.h"

namespace zrk::docref {
namespace {

// One end of a wiring row: an instance's port (an own port with no
// instance), one element of it or none.
struct End {
    const char* instance;
    const char* port;
    int element;
};
struct Link {
    End from;
    End to;
};

constexpr int kWholePort = -1;

// clang-format off
#define OWN(port) End{"", #port, kWholePort}
#define OWN_AT(port, element) End{"", #port, element}
#define OWN_EACH(port) End{"", #port, kWholePort}
#define CHILD(instance, port) End{#instance, #port, kWholePort}
#define CHILD_AT(instance, port, element) End{#instance, #port, element}
#define CHILD_EACH(instance, port) End{#instance, #port, kWholePort}
#define ZRK_LINK(n, from, to) Link{from, to},
#define ZRK_LOOP(n, runs, from, to) Link{from, to},
// clang-format on
const Link kBoardLinks[] = {
#include "platform/board/board_signal_wiring.def"
};
const Link kSubsystemLinks[] = {
#include "platform/hlx200/hlx200_signal_wiring.def"
};
#undef OWN
#undef OWN_AT
#undef OWN_EACH
#undef CHILD
#undef CHILD_AT
#undef CHILD_EACH
#undef ZRK_LINK
#undef ZRK_LOOP

constexpr const char* kRouter = "signal_router";
constexpr const char* kOrGateInput = "input";

std::string outputName(const End& end) {
    std::string name = end.port;
    if (end.element != kWholePort) name += "[" + std::to_string(end.element) + "]";
    return name;
}

// The instances' outputs that drive `input`'s router input in one
// composite: the row's own source, or the sources of an OR gate's inputs.
template <size_t N>
void collect(const Link (&links)[N], const std::string& prefix, std::vector<InterruptSource>& sources) {
    for (const Link& link : links) {
        if (std::string(link.to.instance) != kRouter) continue;
        bool throughGate = false;
        for (const Link& feeding : links) {
            if (std::string(feeding.to.instance) == link.from.instance &&
                std::string(feeding.to.port) == kOrGateInput) {
                sources.push_back({prefix + feeding.from.instance, outputName(feeding.from), link.to.port});
                throughGate = true;
            }
        }
        if (!throughGate)
            sources.push_back({prefix + link.from.instance, outputName(link.from), link.to.port});
    }
}

// An output the board wires but its instance never drives: the UVO DMA
// controller's irq_channel[n] beyond its channels.
bool neverDriven(const InterruptSource& source) {
    static const std::string kUvoChannelLine = "irq_channel[";
    if (source.instance != "tqb2_uvo_dmac" || source.output.rfind(kUvoChannelLine, 0) != 0) return false;
    return std::stoul(source.output.substr(kUvoChannelLine.size())) >= uvoDmacBoardChannels();
}

}  // namespace

const std::vector<BoardInstance>& boardInstances() {
    static const std::vector<BoardInstance> instances = {
#define NONE kUnmapped
#define ZRK_REF_INSTANCE(path, kind, type0, type1, type2, type3) {path, #kind, {type0, type1, type2, type3}},
#include "tools/docref/board_instances.def"
#undef ZRK_REF_INSTANCE
#undef NONE
    };
    return instances;
}

std::vector<InterruptSource> interruptSources() {
    std::vector<InterruptSource> sources;
    collect(kBoardLinks, "", sources);
    collect(kSubsystemLinks, "hlx200.", sources);
    sources.erase(std::remove_if(sources.begin(), sources.end(), neverDriven), sources.end());
    return sources;
}

std::vector<std::string> undrivenRouterInputs() {
    std::set<std::string> driven;
    for (const InterruptSource& source : interruptSources()) driven.insert(source.input);
    std::vector<std::string> undriven;
    for (const auto& route : ZRK_TQB2_Tessel_Z44_UVO_NMS::signal_router::kRoutes) {
        if (!driven.count(route.input)) undriven.push_back(route.input);
    }
    return undriven;
}

}  // namespace zrk::docref
