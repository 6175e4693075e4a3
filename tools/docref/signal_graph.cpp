/*
 * Joins the wiring tables of the top, the board and the processor subsystem into one list of edges
 * between named port ends, then answers questions by following edges backwards from what is driven
 * to what drives it. SignalGraph holds the edges and looks up children by path; graph() builds it
 * once and the queries share it. SourceWalk passes through composite ports and OR gates to find
 * block outputs, and rateAt passes through composite ports and dividers to find a clock's rate.
 * Both recurse without remembering where they have been, so the wiring must have no loop through
 * those parts.
 */
#include "tools/docref/signal_graph.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "platform/board/board_children.h"
#include "platform/board/board_wiring.h"
#include "platform/hlx200/hlx200_children.h"
#include "platform/hlx200/hlx200_wiring.h"
#include "platform/top/top_children.h"
#include "platform/top/top_wiring.h"
#include "tools/docref/board_instances.h"

namespace zrk::docref {
namespace {

namespace nms = ZRK_TQB2_Tessel_Z44_UVO_NMS;

// The component types the graph looks through.
constexpr const char* kBoardType = "ZRK_TQB2_UVO";
constexpr const char* kSubsystemType = "HLX200";
constexpr const char* kProcessorType = "Processor";
constexpr const char* kOrGateType = "OrGate";
constexpr const char* kRouterType = "SignalRouter";
constexpr const char* kDividerType = "ClockDivider";
constexpr const char* kMasterClockType = "MasterClock";
// loom::MasterClock's constant rate, and the ClockDivider factory's default
// for "mul" and "div".
constexpr double kMasterClockHz = 1;
constexpr unsigned long long kRatioTermDefault = 1;

// A port end, named by its path from the top: "zrk_tqb2.UART0.rxInt",
// "zrk_tqb2.nmi_or_gate.input[0]", "cpu0.nmi"; a composite's own port is
// named like its port as a child of its parent ("zrk_tqb2.NMI").
struct Edge {
    // The driving end; the walks match on the other end, to, and step back to this one.
    std::string from;
    std::string to;
};

// Cuts at the last dot, so "zrk_tqb2.UART0.rxInt" gives "zrk_tqb2.UART0". One of the top's own
// ports is named with a leading dot and gives "", the path under which the top is registered as a
// composite.
std::string ownerOf(const std::string& end) {
    return end.substr(0, end.rfind('.'));
}

// The port's name without its element: "input" for "x.input[3]".
std::string portOf(const std::string& end) {
    const std::string port = end.substr(end.rfind('.') + 1);
    return port.substr(0, port.find('['));
}

// The port and its element: "intr_out[1]".
std::string outputOf(const std::string& end) {
    return end.substr(end.rfind('.') + 1);
}

// Returns the first match, so the graph follows one board and one subsystem. A missing child
// throws, since the name goes straight into a path.
template <size_t N>
const char* childOfType(const nms::TypedChildRow (&children)[N], const char* type) {
    for (const nms::TypedChildRow& child : children) {
        if (std::strcmp(child.typeName, type) == 0) return child.instanceName;
    }
    throw std::logic_error(std::string("the wiring has no child of type ") + type);
}

// The wiring as flat lists keyed by full path. The child rows are pointers into the wiring tables,
// not copies.
class SignalGraph {
public:
    SignalGraph() {
        add("", nms::top::kChildren, nms::top::kWiringRows);
        // The board's name must be set before the next two calls, which use it as the path of
        // their tables.
        board_ = childOfType(nms::top::kChildren, kBoardType);
        add(board_, nms::board::kChildren, nms::board::kWiringRows);
        add(board_ + "." + childOfType(nms::board::kChildren, kSubsystemType), nms::hlx200::kChildren,
            nms::hlx200::kWiringRows);
    }

    const std::vector<Edge>& edges() const { return edges_; }
    const std::string& board() const { return board_; }

    // The ends bound to `end` as its drivers, in wiring order.
    std::vector<std::string> driversOf(const std::string& end) const {
        std::vector<std::string> drivers;
        // Compares whole names, element included: asking for "x.input" does not find an edge to
        // "x.input[3]".
        for (const Edge& edge : edges_) {
            if (edge.to == end) drivers.push_back(edge.from);
        }
        return drivers;
    }

    // True for the three paths given to add: the top (""), the board and the subsystem. Any other
    // child counts as a block, where a walk ends unless its type is one the walk looks through.
    bool isComposite(const std::string& path) const { return composites_.count(path) != 0; }

    // The component type of the child at `path`, "" for none.
    std::string typeOf(const std::string& path) const {
        const auto found = children_.find(path);
        return found == children_.end() ? "" : found->second->typeName;
    }

    // The constant value the child's parent passes it for `key`, or null.
    const char* passedValue(const std::string& path, const char* key) const {
        const auto found = children_.find(path);
        if (found == children_.end()) return nullptr;
        const nms::TypedChildRow& child = *found->second;
        for (uint32_t index = 0; index < child.passedValueCount; ++index) {
            const loom::PassedValue& value = child.passedValues[index];
            // A row for the key without a constant is passed over and the search goes on, so the
            // caller sees null just as if the key were absent.
            if (std::strcmp(value.key, key) == 0 && value.constant) return value.constant;
        }
        return nullptr;
    }

    // The path below the board of a path from the top.
    std::string belowBoard(const std::string& path) const {
        // The dot belongs to the prefix, so only a whole path step is cut. A path outside the
        // board, such as "cpu0", comes back unchanged.
        const std::string prefix = board_ + ".";
        return path.compare(0, prefix.size(), prefix) == 0 ? path.substr(prefix.size()) : path;
    }

private:
    template <size_t C, size_t N>
    void add(const std::string& path, const nms::TypedChildRow (&children)[C],
             const nms::WiringRow (&rows)[N]) {
        composites_.insert(path);
        const std::string prefix = path.empty() ? "" : path + ".";
        for (const nms::TypedChildRow& child : children) children_[prefix + child.instanceName] = &child;
        for (const nms::WiringRow& row : rows) {
            // Window rows give no edges. Any other row gives one edge for each run, with both ends
            // choosing their element by the same run number.
            if (row.isWindow()) continue;
            for (uint32_t run = 0; run < row.runs; ++run)
                edges_.push_back({endOf(path, row.from, run), endOf(path, row.to, run)});
        }
    }

    // Gives a composite's port the same name from inside and outside: the board's own NMI is
    // "zrk_tqb2" plus ".NMI", and the top's row for its child "zrk_tqb2" builds the same string.
    // That match is what links the tables into one graph.
    static std::string endOf(const std::string& path, const nms::WiringEnd& end, uint32_t run) {
        std::string name = end.isOwn() ? path : (path.empty() ? "" : path + ".") + end.instance;
        name += std::string(".") + end.port;
        if (end.element != nms::kWholePort) name += "[" + std::to_string(end.elementAt(run)) + "]";
        return name;
    }

    std::vector<Edge> edges_;
    std::map<std::string, const nms::TypedChildRow*> children_;
    std::set<std::string> composites_;
    std::string board_;
};

// Built on the first call and constant afterwards. If the constructor throws, the next call tries
// to build it again.
const SignalGraph& graph() {
    static const SignalGraph instance;
    return instance;
}

// The blocks' outputs behind an end: through the composites' own ports and
// the OR gates, to the first end of anything else.
class SourceWalk {
public:
    // Keeps a reference, so the graph must outlive the walk. One walk can serve many queries,
    // because each clears found_ before it starts.
    explicit SourceWalk(const SignalGraph& signals) : signals_(signals) {}

    // Starts from a driven end and looks up its drivers, whereas from starts at an end that is
    // itself a driver, for callers already holding an edge.
    std::vector<SignalSource> into(const std::string& end) {
        found_.clear();
        driversOf(end, {});
        return found_;
    }
    std::vector<SignalSource> from(const std::string& driver) {
        found_.clear();
        fromDriver(driver, {});
        return found_;
    }

private:
    void driversOf(const std::string& end, const std::vector<std::string>& gates) {
        for (const std::string& driver : signals_.driversOf(end)) fromDriver(driver, gates);
    }

    // The gates are taken by value so that each branch extends its own list; with a shared one,
    // gates met behind one input would show up for its siblings.
    void fromDriver(const std::string& driver, std::vector<std::string> gates) {
        const std::string owner = ownerOf(driver);
        // A composite's own port is only a passage: the walk goes on to what drives it and records
        // nothing. If nothing drives it, the branch ends without a source.
        if (signals_.isComposite(owner)) return driversOf(driver, gates);
        if (signals_.typeOf(owner) == kOrGateType) {
            gates.push_back(signals_.belowBoard(owner));
            // Scans the edges instead of calling driversOf because the gate's inputs are separate
            // elements, "input[0]", "input[1]" and so on, and all of them count.
            for (const Edge& edge : signals_.edges()) {
                if (ownerOf(edge.to) == owner && portOf(edge.to) == "input") fromDriver(edge.from, gates);
            }
            return;
        }
        // The walk meets the gates from the far end: the block's nearest last.
        found_.push_back({signals_.belowBoard(owner), outputOf(driver), {gates.rbegin(), gates.rend()}});
    }

    const SignalGraph& signals_;
    std::vector<SignalSource> found_;
};

// A term the parent does not pass as a constant counts as 1, so it leaves the rate unchanged.
double ratioTerm(const SignalGraph& signals, const std::string& divider, const char* key) {
    const char* text = signals.passedValue(divider, key);
    return text ? std::strtod(text, nullptr) : kRatioTermDefault;
}

// The rate of the clock a driver's end gives, or none for an end that is no
// clock's.
std::optional<double> rateAt(const SignalGraph& signals, const std::string& driver) {
    // Goes back one step at a time until it meets the master clock. A composite's port takes the
    // rate of its driver, a divider that of its clk_in scaled by mul / div, and anything else has
    // no rate.
    const std::string owner = ownerOf(driver);
    const std::string type = signals.typeOf(owner);
    std::vector<std::string> inputs;
    if (signals.isComposite(owner)) {
        inputs = signals.driversOf(driver);
    } else if (type == kMasterClockType) {
        return kMasterClockHz;
    } else if (type == kDividerType) {
        inputs = signals.driversOf(owner + ".clk_in");
    } else {
        return std::nullopt;
    }
    // An input with no driver, or with several, has no single rate, so the result is none.
    if (inputs.size() != 1) return std::nullopt;
    const std::optional<double> rate = rateAt(signals, inputs.front());
    if (!rate || type != kDividerType) return rate;
    // Worked in doubles, multiplying first: from 1 Hz, a mul of 50000000 and a div of 2 give
    // 25000000 Hz.
    return *rate * ratioTerm(signals, owner, "mul") / ratioTerm(signals, owner, "div");
}

}  // namespace

// Takes each edge that ends at a router and walks back from its driver. Sources that drives()
// turns down are left out. An output reaching two inputs gets an entry for each.
std::vector<InterruptSource> interruptSources() {
    const SignalGraph& signals = graph();
    SourceWalk walk(signals);
    std::vector<InterruptSource> sources;
    for (const Edge& edge : signals.edges()) {
        if (signals.typeOf(ownerOf(edge.to)) != kRouterType) continue;
        for (const SignalSource& source : walk.from(edge.from)) {
            if (drives(source.instance, source.output))
                sources.push_back({source.instance, source.output, portOf(edge.to)});
        }
    }
    return sources;
}

// Goes core by core, and through the wiring in order within each core. Sources that are routers
// are dropped, since their lines are not direct.
std::vector<DirectLine> directLines() {
    static const std::string kLines = "irq";
    const SignalGraph& signals = graph();
    SourceWalk walk(signals);
    std::vector<DirectLine> lines;
    for (const std::string& core : coreNames()) {
        for (const Edge& edge : signals.edges()) {
            if (ownerOf(edge.to) != core || portOf(edge.to) != kLines) continue;
            // Skips "irq[" so that atoi reads the number up to the bracket: "irq[5]" leaves "5]"
            // and gives 5. The port must be wired by element, as a plain "irq" is too short and
            // substr would throw.
            const std::string element = outputOf(edge.to).substr(kLines.size() + 1);
            for (const SignalSource& source : walk.from(edge.from)) {
                if (signals.typeOf(signals.board() + "." + source.instance) != kRouterType)
                    lines.push_back({source.instance, source.output, core, std::atoi(element.c_str())});
            }
        }
    }
    return lines;
}

// Walks back from each core's nmi and merges by instance and output, so an output that reaches
// both cores is one entry with two cores. The gates kept are those of the first path found.
std::vector<NmiSource> nmiSources() {
    SourceWalk walk(graph());
    std::vector<NmiSource> sources;
    for (const std::string& core : coreNames()) {
        for (const SignalSource& source : walk.into(core + ".nmi")) {
            auto same = [&](const NmiSource& known) {
                return known.source.instance == source.instance && known.source.output == source.output;
            };
            auto known = std::find_if(sources.begin(), sources.end(), same);
            // The iterator from insert is needed because growing the vector can invalidate the old
            // one, and the next line uses it.
            if (known == sources.end()) known = sources.insert(sources.end(), {source, {}});
            known->cores.push_back(core);
        }
    }
    return sources;
}

// Reads the top's table directly, so the order of its rows decides the order of cores in the
// results here.
std::vector<std::string> coreNames() {
    std::vector<std::string> cores;
    for (const nms::TypedChildRow& child : nms::top::kChildren) {
        if (std::strcmp(child.typeName, kProcessorType) == 0) cores.push_back(child.instanceName);
    }
    return cores;
}

// The core's name serves as its path because the top's children have no prefix. A core without a
// constant NUMIRQ throws, so no made-up count reaches the reference.
int lineCountOf(const std::string& core) {
    const char* count = graph().passedValue(core, "NUMIRQ");
    if (!count) throw std::logic_error("the top passes " + core + " no NUMIRQ");
    return std::atoi(count);
}

// Looks only at edges that end at the block's own ports. Inputs whose driver leads to no clock
// yield no rate and are skipped, so interrupt and data inputs drop out without a list of clock
// names.
std::vector<ClockInput> clocksOf(const std::string& instance) {
    const SignalGraph& signals = graph();
    // A map of a block ("block:nonsecure") has the block's clocks.
    const std::string path = signals.board() + "." + instance.substr(0, instance.find(':'));
    std::vector<ClockInput> clocks;
    for (const Edge& edge : signals.edges()) {
        if (ownerOf(edge.to) != path) continue;
        if (const std::optional<double> rate = rateAt(signals, edge.from))
            clocks.push_back({portOf(edge.to), *rate});
    }
    return clocks;
}

}  // namespace zrk::docref
