// The host bridge: the Ethernet controller's peer on "eth" and "state".
// Frames from the controller go to the host back-end chosen at
// construction (a TAP or MacVTap device, user-mode networking, or none, in
// which case they are dropped); frames from the back-end come back through
// its ring and leave through "eth".
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "debug/core/params.h"
#include "framework/component/component.h"
#include "framework/protocol/signal_port.h"
#include "net/vep/virtual_ethernet.h"

class HostBridgeComponentQEDI;
class VEPBackend;

class HostBridgeComponent : public loom::Component {
public:
    // The states that "setValue" selects on "state".
    enum State : uint32_t {
        kWorker = 1,
        kOffload = 2,
        kTapHeaderSize = 3,
        kTapAddress = 4,
    };
    // What state 1 reads and takes.
    static constexpr uint64_t kWorkerStopped = 1;
    static constexpr uint64_t kWorkerRunning = 2;

    // Registers the debug interface through `parent` as "hostbridge" when
    // given, else under the bridge's own name.
    HostBridgeComponent(const std::string& name, loom::SimulationEngine* context, const loom::Params& params,
                        loom::Component* parent = nullptr);
    ~HostBridgeComponent() override;

    // Control behaviours.
    void configure(const loom::Params& params);
    void init();
    void terminate();

    // "sendToSlave": the controller's frame to the back-end.
    void sendToSlave(EthernetFrame* frame);
    // "setValue" and "getValue" of "state".
    void setValue(unsigned long value);
    unsigned long getValue();

    // The stream of `severity` (-2 fatal to 2 debug); a flushed line is one
    // message.
    std::ostream& messageStream(int32_t severity);
    // The hierarchical name without its first element.
    std::string path() const;

    bool userNetworking() const { return userNetworking_; }
    const std::string& interfaceName() const { return interfaceName_; }
    VEPBackend* backend() const { return backend_.get(); }
    VirtualEthernet& ethPort() { return eth_; }
    // Puts `backend` in place of the current one, unopened. For tests.
    void adoptBackend(std::unique_ptr<VEPBackend> backend);
    HostBridgeComponentQEDI& debugInterface() { return *debug_; }

private:
    void warn(const std::string& text);
    // Without a back-end: warns once when nothing was configured.
    void checkMissingDevice();
    void applyState(uint32_t state, uint64_t value);
    uint64_t readState(uint32_t state);

    uint32_t stateSelector_ = 0;
    std::unique_ptr<HostBridgeComponentQEDI> debug_;
    VirtualEthernet eth_;
    loom::ValueStatePort64 state_;
    bool userNetworking_ = false;
    std::string interfaceName_;
    std::unique_ptr<VEPBackend> backend_;
    loom::Component* registrar_;
};
