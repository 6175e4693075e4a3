// The bus-topology nodes: every bus master, slave, mapper, decoder and
// bridge owns one, and the process-wide bus map lists it from its
// construction to its destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "bus/topology/bus_link.h"

namespace qfx {

class Bus;
class BusMapSingleton;

enum class BusNodeKind : int32_t {
    Plain = 0,
    Master = 1,
    Core = 2,
    Decoder = 3,
    Mapper = 4,
    Slave = 5,
    Cache = 6,
    Bridge = 7,
};

// A plain node (kind 0): what discovery makes for a bound port that nobody
// claimed, and the base of every node kind.
class BusNode {
public:
    // The receiver of bus events, registered with the bus map.
    class Handler;

    BusNode();
    virtual ~BusNode();
    BusNode(const BusNode&) = delete;
    BusNode& operator=(const BusNode&) = delete;

    virtual BusNodeKind kind() const { return BusNodeKind::Plain; }
    // 2 for every kind but the core node.
    virtual int coreProfile() const { return 2; }
    // True for master, core and cache nodes.
    virtual bool isInitiator() const { return false; }
    // The kind's own text; the plain node writes nothing.
    virtual void print(std::ostream& os) const;

    // The name, empty until discovery names the node; a named node counts as
    // fully discovered.
    const char* getName() const { return name_.c_str(); }
    // The part of the name after its last '.', or the whole name.
    const char* getShortName() const;
    bool hasName() const { return !name_.empty(); }

    // Indices stay below the counts.
    std::size_t numDownstreamLinks() const { return links_->downstream.size(); }
    BusLink* downstreamLink(std::size_t index) const { return links_->downstream[index]; }
    BusNode* downstreamNode(std::size_t index) const { return links_->downstream[index]->to; }
    std::size_t numUpstreamLinks() const { return links_->upstream.size(); }
    BusLink* upstreamLink(std::size_t index) const { return links_->upstream[index]; }
    BusNode* upstreamNode(std::size_t index) const { return links_->upstream[index]->from; }

    // Names the node unless it is named or inside a discovery step; with
    // `cut` the name ends before the text's last '.'.
    void setName(const char* text, bool cut);

    // Bus discovery, implemented with the discovery walk.
    // One step from this node through its master port `port`; the step's
    // link or null. `nearName` (may be null) names the walker in a loop
    // warning.
    BusLink* discoverDownstream(Bus& port, const char* nearName);
    // At the start of every "doReadAccess": true when the call is a
    // discovery request (this node then claims the pending step).
    bool attachToDiscovery();
    // The two halves of a step for a walker without a bus port.
    bool enterDiscovery(bool claim, bool ace, const char* nearName);
    BusLink* leaveDiscovery();

private:
    friend class BusMapSingleton;

    std::unique_ptr<BusNodeLinks> links_;
    std::string name_;
};

// A bus master's node (kind 1).
class MasterBusNode : public BusNode {
public:
    BusNodeKind kind() const override { return BusNodeKind::Master; }
    bool isInitiator() const override { return true; }
};

// A processor core's node (kind 2): prints "master_id = " and the id in
// hexadecimal, leaving the stream's base hexadecimal.
class CoreBusNode : public BusNode {
public:
    BusNodeKind kind() const override { return BusNodeKind::Core; }
    // 1 when the short name contains "Tessel-M", else 0.
    int coreProfile() const override;
    bool isInitiator() const override { return true; }
    void print(std::ostream& os) const override;

    uint32_t masterId = 0;
};

// A bus decoder's node (kind 3): prints "ports = " and the mapped ports.
class DecoderBusNode : public BusNode {
public:
    BusNodeKind kind() const override { return BusNodeKind::Decoder; }
    void print(std::ostream& os) const override;

    uint32_t ports = 0;
};

// A bus mapper's node (kind 4).
class MapperBusNode : public BusNode {
public:
    BusNodeKind kind() const override { return BusNodeKind::Mapper; }
};

// A bus slave's node (kind 5): prints its size in bytes and the range of
// every upstream link.
class SlaveBusNode : public BusNode {
public:
    BusNodeKind kind() const override { return BusNodeKind::Slave; }
    void print(std::ostream& os) const override;

    uint64_t size = 0;
};

// A cache's node (kind 6): prints its geometry as "SxWxB = S x W x B" and
// whether it is on.
class CacheBusNode : public BusNode {
public:
    BusNodeKind kind() const override { return BusNodeKind::Cache; }
    bool isInitiator() const override { return true; }
    void print(std::ostream& os) const override;

    uint8_t enabled = 0;
    uint32_t sets = 0;
    uint32_t ways = 0;
    uint32_t lineBytes = 0;
};

// A bus bridge's node (kind 7): prints "upstream -> downstream".
class BridgeBusNode : public BusNode {
public:
    BusNodeKind kind() const override { return BusNodeKind::Bridge; }
    void print(std::ostream& os) const override;

    std::string upstreamProtocol;
    std::string downstreamProtocol;
};

}  // namespace qfx
