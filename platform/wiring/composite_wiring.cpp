/*
 * Turns a table of wiring rows into port connections. connectAll passes each step's number to
 * runStep, which hands its rows to runRow, where links and windows part ways. Whichever step comes
 * first, prepareJunctions scans the whole table before any row runs and leaves a list ordered by
 * row and run, in which runLink finds the junction input a driver is diverted to. Ends are
 * compared through EndKey and resolved to ports through the host, so the composite's ports and
 * children must be in place before the first step.
 */
#include "platform/wiring/composite_wiring.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "framework/port/port.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

namespace {

constexpr const char* kSignalProtocol = "VELK::loom.Signal";
constexpr const char* kAddressMapPort = "qfxbus_m_range";

// A single port is element 0 of its row in the port table, so kWholePort (-1) becomes 0; cast
// directly it would turn into 4294967295.
uint32_t ownElement(const WiringEnd& end, uint32_t run) {
    const int32_t element = end.elementAt(run);
    return element == kWholePort ? 0 : static_cast<uint32_t>(element);
}

}  // namespace

CompositeWiring::CompositeWiring(loom::ComponentBase& composite, WiringHost& host, const WiringTable& table)
    : composite_(composite), host_(host), table_(table) {}

CompositeWiring::~CompositeWiring() = default;

void CompositeWiring::connectAll() {
    for (size_t s = 0; s < table_.stepCount; ++s) runStep(table_.steps[s].number);
}

void CompositeWiring::runStep(uint32_t number) {
    const WiringStep* end = table_.steps + table_.stepCount;
    const WiringStep* step =
        std::find_if(table_.steps, end, [number](const WiringStep& s) { return s.number == number; });
    if (step == end) throw std::out_of_range("no connection step " + std::to_string(number));
    prepareJunctions();
    // Row numbers start at 1 and both bounds are included, so a step over rows 12 to 21 runs
    // table_.rows[11] to table_.rows[20]. This relies on the rows being numbered in array order.
    for (uint32_t n = step->firstRow; n <= step->lastRow; ++n) runRow(table_.rows[n - 1]);
}

// A looped end gets the key of the element it reaches: run 3 of a loop starting at element 0
// equals a fixed end on element 3, so their drivers are counted together. A whole port keeps
// element -1 and stays distinct from element 0.
CompositeWiring::EndKey CompositeWiring::keyOf(const WiringEnd& end, uint32_t run) {
    return {end.isOwn() ? std::string_view() : std::string_view(end.instance), end.port, end.elementAt(run)};
}

loom::Port* CompositeWiring::portOf(const WiringEnd& end, uint32_t run) {
    if (end.isOwn()) return host_.ownPort(end.ownPort, ownElement(end, run));
    loom::ComponentBase* child = host_.wiredChild(end.instance);
    const int32_t element = end.elementAt(run);
    return element == kWholePort ? child->findPort(end.port) : child->findPortIndexed(end.port, element);
}

loom::Port* CompositeWiring::quietPortOf(const WiringEnd& end, uint32_t run) {
    if (end.isOwn()) return host_.ownPort(end.ownPort, ownElement(end, run));
    loom::ComponentBase* child = host_.wiredChild(end.instance);
    const int32_t element = end.elementAt(run);
    return element == kWholePort ? child->lookupPort(end.port) : child->lookupPortIndexed(end.port, element);
}

// Covers the link rows of the whole table, not just those of the step about to run, because the
// drivers of one input may sit in different steps and its junction has to stand before the first
// of them binds. It first gathers receivers and feeds, then makes the junctions, then lists the
// inputs the runs bind to.
void CompositeWiring::prepareJunctions() {
    if (prepared_) return;
    prepared_ = true;
    // A receiving end and its distinct drivers in the order of the rows; the
    // first is held apart, as most ends have no other.
    struct Receiver {
        const WiringEnd* end;
        uint32_t run;
        EndKey firstDriver;
        std::vector<EndKey> laterDrivers;
        SignalJunction* junction = nullptr;

        // The position of `driver` among the drivers, entered when new.
        uint32_t positionOf(const EndKey& driver) {
            if (driver == firstDriver) return 0;
            const size_t later =
                std::find(laterDrivers.begin(), laterDrivers.end(), driver) - laterDrivers.begin();
            // Drivers A, B, A get positions 0, 1, 0. A repeated driver shares its input and does
            // not raise driverCount, so an end bound twice to the same driver gets no junction.
            if (later == laterDrivers.size()) laterDrivers.push_back(driver);
            return static_cast<uint32_t>(1 + later);
        }
        size_t driverCount() const { return 1 + laterDrivers.size(); }
    };
    struct EndKeyHash {
        size_t operator()(const EndKey& key) const {
            const std::hash<std::string_view> text;
            return (text(std::get<0>(key)) * 31 + text(std::get<1>(key))) * 31 +
                   static_cast<size_t>(std::get<2>(key));
        }
    };
    // What each run of a link row feeds: its receiver and its position there.
    struct Feed {
        uint32_t row;
        uint32_t run;
        Receiver* receiver;
        uint32_t position;
    };
    std::unordered_map<EndKey, Receiver, EndKeyHash> receivers;
    std::vector<Feed> feeds;
    feeds.reserve(table_.rowCount);
    for (uint32_t r = 0; r < table_.rowCount; ++r) {
        const WiringRow& row = table_.rows[r];
        if (row.isWindow()) continue;
        for (uint32_t run = 0; run < row.runs; ++run) {
            const EndKey driver = keyOf(row.from, run);
            // try_emplace leaves an existing receiver untouched, so firstDriver stays that of the
            // earliest run. The address stored in the feed remains valid while the map grows,
            // since std::unordered_map does not move its elements on a rehash.
            Receiver& receiver =
                receivers.try_emplace(keyOf(row.to, run), Receiver{&row.to, run, driver, {}}).first->second;
            feeds.push_back(Feed{r, run, &receiver, receiver.positionOf(driver)});
        }
    }
    // The junctions are made in the order of their inputs' keys.
    std::vector<std::pair<const EndKey*, Receiver*>> driven;
    for (auto& [key, receiver] : receivers)
        if (receiver.driverCount() >= 2) driven.emplace_back(&key, &receiver);
    // Iterating the hash map gives no dependable order; sorting on the unique keys makes creation
    // and connection independent of the hashing.
    std::sort(driven.begin(), driven.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (const auto& [key, receiver] : driven) {
        loom::Port* port = quietPortOf(*receiver->end, receiver->run);
        // A child's missing port is passed over here because runLink looks it up again with the
        // report. An end of another protocol keeps its several drivers bound to it directly.
        if (port == nullptr || port->getProtocolName() != kSignalProtocol) continue;
        auto junction = std::make_unique<SignalJunction>(static_cast<uint32_t>(receiver->driverCount()));
        junction->output().connectTo(port);
        receiver->junction = junction.get();
        junctions_.emplace(*key, std::move(junction));
    }
    junctionInputs_.reserve(static_cast<size_t>(std::count_if(
        feeds.begin(), feeds.end(), [](const Feed& feed) { return feed.receiver->junction != nullptr; })));
    // The feeds were entered by ascending row and run, and this loop keeps that order, which the
    // binary search in junctionInputOf depends on.
    for (const Feed& feed : feeds)
        if (SignalJunction* junction = feed.receiver->junction)
            junctionInputs_.push_back(JunctionInput{feed.row, feed.run, &junction->input(feed.position)});
}

loom::Port* CompositeWiring::junctionInputOf(const WiringRow& row, uint32_t run) const {
    // The index is the distance from the start of the table, so `row` must refer to an element of
    // table_.rows and not to a copy.
    const JunctionInput key{static_cast<uint32_t>(&row - table_.rows), run, nullptr};
    const auto at = std::lower_bound(junctionInputs_.begin(), junctionInputs_.end(), key,
                                     [](const JunctionInput& a, const JunctionInput& b) {
                                         return a.row != b.row ? a.row < b.row : a.run < b.run;
                                     });
    return at != junctionInputs_.end() && at->row == key.row && at->run == run ? at->input : nullptr;
}

void CompositeWiring::runRow(const WiringRow& row) {
    if (row.isWindow()) {
        runWindow(row);
        return;
    }
    for (uint32_t run = 0; run < row.runs; ++run) runLink(row, run);
}

// A To end with a junction was found when the junction was made.
void CompositeWiring::runLink(const WiringRow& row, uint32_t run) {
    loom::Port* from = portOf(row.from, run);
    loom::Port* input = junctionInputOf(row, run);
    from->connectTo(input != nullptr ? input : portOf(row.to, run));
}

void CompositeWiring::runWindow(const WiringRow& row) {
    const WiringWindow& window = row.window;
    if (!controlNamed_) {
        controlNamed_ = true;
        addressMapControl_.setName("tmp_addressmap_control");
        addressMapControl_.setParent(&composite_);
    }
    loom::ComponentBase* decoder = host_.wiredChild(window.decoder);
    // The one control port serves every window in turn: it is bound to this decoder, declares the
    // range and is unbound at the end, even when mapRange was unbound, so that the next window can
    // use another decoder.
    addressMapControl_.connectTo(decoder->findPort(kAddressMapPort));
    // A decoder without an address map has had its lookup reported.
    if (!addressMapControl_.connector.mapRange.isUnbound()) {
        loom::Port* windowPort = addressMapControl_.connector.mapRange(window.low, window.high,
                                                                       window.targetLow, window.targetHigh);
        loom::Port* to = portOf(row.to, 0);
        if (windowPort != nullptr) windowPort->connectTo(to);
    }
    addressMapControl_.disconnectFrom(decoder->findPort(kAddressMapPort));
}

const SignalJunction* CompositeWiring::junctionBefore(const char* instance, const char* port,
                                                      int32_t element) const {
    // A null instance has to become an empty view, both to match what keyOf stores for own ports
    // and because a string_view cannot be built from a null pointer.
    const auto found = junctions_.find({instance == nullptr ? std::string_view() : instance, port, element});
    return found == junctions_.end() ? nullptr : found->second.get();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
