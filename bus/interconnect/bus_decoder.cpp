// The bus decoder's construction, its address map, routing, DVM discovery
// and its answer to bus discovery.
#include "bus/interconnect/bus_decoder.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <ostream>
#include <utility>

#include "bus/interconnect/discovery_walk.h"
#include "framework/connect/behaviour_binding.h"

namespace qfx {

namespace {

constexpr uint64_t kTopAddress = ~uint64_t{0};
// The highest inclusive top a range may have: the top address stays outside
// every range.
constexpr uint64_t kHighestTop = kTopAddress - 1;
constexpr uint64_t kPageOffsetMask = 0xFFF;

// a + b, or the top address when that would wrap.
uint64_t addSaturated(uint64_t a, uint64_t b) {
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? kTopAddress : sum;
}

// The address in the mapping's target window: target base +
// ((address - start) mod target size), the offset unwrapped for a size of 0.
// Narrows span to the addresses around it that move by the same amount: one
// repetition of the window, inside the range. False when the address would
// move past the top of the address space (a window that runs past it); span
// then holds only addresses that would.
inline bool translate(const BusDecoder::BusMapping& mapping, uint64_t address, BusDecoder::RouteSpan& span,
                      uint64_t& target) {
    const uint64_t offset = address - mapping.start;
    const uint64_t inWindow = mapping.targetSize == 0 ? offset : offset % mapping.targetSize;
    const uint64_t repetition = address - inWindow;
    span.first = std::max(span.first, repetition);
    span.last = std::min(span.last, mapping.end - 1);
    if (mapping.targetSize != 0)
        span.last = std::min(span.last, addSaturated(repetition, mapping.targetSize - 1));
    // The largest offset into the window whose target is an address.
    const uint64_t room = kTopAddress - mapping.targetBase;
    if (inWindow > room) {
        span.first = std::max(span.first, repetition + room + 1);
        return false;
    }
    span.last = std::min(span.last, addSaturated(repetition, room));
    target = mapping.targetBase + inWindow;
    return true;
}

// The value in lower-case hexadecimal digits, without leading zeros.
void appendHex(std::string& text, uint64_t value) {
    char digits[16];
    const char* const end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    text.append(std::cbegin(digits), end);
}

// "qfxbus_m_range[<base>..<top>]" and, for a zero target, "=>[0..0]".
std::string rangePortName(uint64_t base, uint64_t top, bool zeroTarget) {
    std::string text = "qfxbus_m_range[";
    appendHex(text, base);
    text += "..";
    appendHex(text, top);
    text += zeroTarget ? "]=>[0..0]" : "]";
    return text;
}

}  // namespace

BusDecoder::BusMapping::BusMapping(BusDecoder& decoder, uint64_t start, uint64_t end, uint64_t targetBase,
                                   uint64_t targetSize, const std::string& name)
    : Bus(false),
      owner(&decoder),
      upstream(&decoder.slave_),
      start(start),
      end(end),
      targetBase(targetBase),
      targetSize(targetSize) {
    setName(name);
    setParent(&decoder);
    loom::bindBehaviour<&BusMapping::busMapChanged>(connector.busMapChanged, this);
    // Calls from the slave towards the masters pass the decoder unchanged.
    upstream->connector.discoverUpstreamParentDVMNodes.bindTo(&connector.discoverUpstreamParentDVMNodes);
    upstream->connector.aceSnoopRequest.bindTo(&connector.aceSnoopRequest);
    upstream->connector.debugACESnoopRequest.bindTo(&connector.debugACESnoopRequest);
}

void BusDecoder::BusMapping::busMapChanged(unsigned long address, unsigned long size) {
    owner->translateBusMapChange(*this, address, size);
}

BusDecoder::BusDecoder(const std::string& name, loom::SimulationEngine* context)
    : loom::Component(name, context), adapter_(slave_, getName(), *this) {
    adapter_.bindBehaviours();
    publishPeerPort("qfxbus_m_range", &control_);
    publishPeerPort("qfxbus_s", &slave_);
    loom::bindBehaviour<&BusDecoder::mapDefault>(control_.connector.mapDefault, this);
    loom::bindBehaviour<&BusDecoder::mapRange>(control_.connector.mapRange, this);
    loom::bindBehaviour<&BusDecoder::unmapRange>(control_.connector.unmapRange, this);
    loom::bindBehaviour<&BusDecoder::doReadAccess>(slave_.connector.doReadAccess, this);
    loom::bindBehaviour<&BusDecoder::doWriteAccess>(slave_.connector.doWriteAccess, this);
    loom::bindBehaviour<&BusDecoder::discoverDownstreamChildDVMNodes>(
        slave_.connector.discoverDownstreamChildDVMNodes, this);
}

BusDecoder::~BusDecoder() {
    retired_.clear();
    while (!mappings_.empty()) {
        delete mappings_.back();
        mappings_.pop_back();
    }
    delete default_;
}

BusDecoder::BusMapping* BusDecoder::createMapping(uint64_t start, uint64_t end, uint64_t targetBase,
                                                  uint64_t targetSize, const std::string& name) {
    return new BusMapping(*this, start, end, targetBase, targetSize, name);
}

void BusDecoder::destroyMapping(BusMapping* mapping) {
    if (mappings_.walking())
        retired_.emplace_back(mapping);
    else
        delete mapping;
}

void BusDecoder::announce(uint64_t start, uint64_t size) {
    auto& busMapChanged = slave_.connector.busMapChanged;
    if (!busMapChanged.isUnbound()) busMapChanged(start, size);
}

void BusDecoder::announceRange(const BusMapping& mapping) {
    // A range whose top lies below its start (or is 0) holds no address.
    if (mapping.end > mapping.start) announce(mapping.start, mapping.end - mapping.start);
}

loom::Port* BusDecoder::mapRange(unsigned long base, unsigned long top, unsigned long targetBase,
                                 unsigned long targetTop) {
    const uint64_t clampedTop = std::min<uint64_t>(top, kHighestTop);
    const uint64_t end = top == 0 ? 0 : clampedTop + 1;
    const uint64_t targetSize =
        targetTop == 0 ? end - base : std::min<uint64_t>(targetTop, kHighestTop) + 1 - targetBase;
    BusMapping* mapping = createMapping(base, end, targetBase, targetSize,
                                        rangePortName(base, clampedTop, targetBase == 0 && targetTop == 0));
    mappings_.push_back(mapping);
    announceRange(*mapping);
    return mapping;
}

loom::Port* BusDecoder::mapDefault() {
    BusMapping* mapping = createMapping(0, kTopAddress, 0, kTopAddress, "qfxbus_m_range[default]");
    if (default_ != nullptr) destroyMapping(default_);
    default_ = mapping;
    announce(0, kTopAddress);
    return mapping;
}

void BusDecoder::unmapRange(loom::Port* port) {
    if (port == nullptr) return;
    BusMapping* mapping = nullptr;
    if (port == default_) {
        mapping = default_;
        default_ = nullptr;
    } else {
        std::size_t position = 0;
        while (position < mappings_.size() && mappings_[position] != port) ++position;
        if (position == mappings_.size()) return;
        mapping = mappings_[position];
        mappings_.removeAt(position);
    }
    announceRange(*mapping);
    destroyMapping(mapping);
}

BusDecoder::BusMapping* BusDecoder::lookup(uint64_t address) const {
    RouteSpan span{address, address};
    return lookup(address, span);
}

BusDecoder::BusMapping* BusDecoder::lookup(uint64_t address, RouteSpan& span) const {
    for (std::size_t i = mappings_.size(); i-- > 0;) {
        BusMapping* mapping = mappings_[i];
        // Most mappings lie clear of the span: one test each, as a plain
        // lookup would make.
        if (mapping == nullptr || mapping->start > span.last || mapping->end <= span.first) continue;
        if (mapping->start <= address && address < mapping->end) return mapping;
        if (address < mapping->start)
            span.last = mapping->start - 1;
        else if (mapping->start < mapping->end)
            span.first = mapping->end;
    }
    return default_;
}

Tx_Result BusDecoder::doReadAccess(DownstreamRequest<AccessRead>* request) {
    if (node_.attachToDiscovery()) {
        answerDiscovery();
        return Tx_Result::OK;
    }
    return route(request, abortRead_);
}

Tx_Result BusDecoder::doWriteAccess(DownstreamRequest<AccessWrite>* request) {
    return route(request, abortWrite_);
}

template <typename Access>
Tx_Result BusDecoder::route(DownstreamRequest<Access>* request,
                            AbortingDownStreamRequestEndpoint<Access>& aborting) {
    Channel<Access>& channel = *request->channel;
    if (channel.key.has(attr::NOT_ADDRESS_ROUTED)) {
        if (channel.key.atomicKind() == attr::ATOMIC_NONE) reportNotAddressRouted();
        return aborting.terminateChannel(request);
    }
    const uint64_t address = request->address;
    const uint64_t page = address & ~kPageOffsetMask;
    RouteSpan span{page, page + kPageOffsetMask};
    BusMapping* mapping = lookup(address, span);
    // The default route covers the whole space, its top address too, and
    // moves no address.
    uint64_t target = address;
    if (mapping == nullptr || (mapping != default_ && !translate(*mapping, address, span, target))) {
        channel.remap(span.first, span.last, span.first);
        return aborting.terminateChannel(request);
    }
    channel.remap(span.first, span.last, target - (address - span.first));
    request->address = target;
    if constexpr (Access::isRead)
        return mapping->connector.doReadAccess(request);
    else
        return mapping->connector.doWriteAccess(request);
}

void BusDecoder::reportNotAddressRouted() {
    fatalStream
        << getHierarchicalName()
        << ": received a request that is marked as not being routed based on the address\n"
        << "field of the transaction.  However, this component routes based on address.\n"
        << "Typically this indicates a topological error where the bus has been connect to somewhere\n"
        << "it shouldn't have."
        << "\n"
        << std::flush;
}

void BusDecoder::discoverDownstreamChildDVMNodes(DVM::DownstreamVisitor* visitor) {
    // Once per walk, however many ranges lead here (discovery_walk.h).
    DiscoveryWalk::Step step(*this, visitor);
    if (step.walkedBefore()) return;
    auto visit = [&step, visitor](BusMapping* mapping) {
        auto& discover = mapping->connector.discoverDownstreamChildDVMNodes;
        if (!discover.isUnbound()) step.passOn([&] { discover(visitor); });
    };
    Walk walk(*this);
    for (std::size_t i = 0; i < mappings_.size(); ++i)
        if (mappings_[i] != nullptr) visit(mappings_[i]);
    if (default_ != nullptr) visit(default_);
    step.finish();
}

void BusDecoder::answerDiscovery() {
    // A named node's walk is done: a step from it would change nothing.
    if (!node_.hasName()) discoverThroughMappings();
    uint32_t ports = 0;
    for (std::size_t i = 0; i < mappings_.size(); ++i) ports += mappings_[i] != nullptr ? 1 : 0;
    node_.ports = ports;
}

void BusDecoder::discoverThroughMappings() {
    const std::string name = getHierarchicalName();
    Walk walk(*this);
    for (std::size_t i = 0; i < mappings_.size(); ++i) {
        BusMapping* mapping = mappings_[i];
        if (mapping == nullptr) continue;
        if (BusLink* link = node_.discoverDownstream(*mapping, name.c_str())) {
            link->rangeStart = mapping->start;
            link->rangeEnd = mapping->end;
            link->downstreamBase = mapping->targetBase;
        }
    }
    node_.setName(name.c_str(), false);
}

}  // namespace qfx
