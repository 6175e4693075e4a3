// The base of hand-written components: its own port map and children, a
// published control port "$control" that the parent binds to, a fan-out
// control port bound to the children's "$control", one message stream per
// severity (made on its first use), and the port-discovery port
// "$extra_control_port".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/component/child_components.h"
#include "framework/component/component_base.h"
#include "framework/component/component_names.h"
#include "framework/component/component_stream.h"
#include "framework/component/fan_out_port.h"
#include "framework/component/published_ports.h"
#include "framework/port/port_enumeration.h"
#include "framework/protocol/loom_control_protocol.h"
#include "runtime/format_buffer.h"

namespace loom {

class SimulationEngine;

// The environment variable that lets "$extra_control_port" answer.
inline constexpr const char* kPortDiscoveryVariable = "GLW_ENABLE_PORT_DISCOVERY";
inline constexpr const char* kExtraControlPortName = "$extra_control_port";

class Component : public NodeImplWithBase<ComponentBase> {
public:
    using stream_t = ComponentStream;
    struct internal_t {
        // The port-discovery port and the asking side's short-lived port.
        using slave_port_t = PortMapPort;
        using master_port_t = PortMapPort;
    };

    // `qualifiedName` is "parent path:own name".
    Component(const std::string& qualifiedName, SimulationEngine* engine);
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    // Deletes the children first.
    ~Component() override;

    std::string getTypeName() const override;
    std::string getHierarchicalName() const override { return hierarchicalName_; }
    Port* findPort(const std::string& name) override;
    // The element name carries the index as unsigned decimal.
    Port* findPortIndexed(const std::string& name, int32_t index) override;
    Port* lookupPort(const std::string& name) override;
    Port* lookupPortIndexed(const std::string& name, int32_t index) override;
    // Adds this component's debug interfaces under `prefix`, then asks the
    // children under `prefix`, the own name and ".".
    virtual void populateQEDIMap(InterfaceMap& map, const std::string& prefix);

    bool publishPeerPort(const std::string& name, Port* port);
    bool publishMasterPort(const std::string& name, Port* port) { return publishPeerPort(name, port); }
    bool publishSlavePort(const std::string& name, Port* port) { return publishPeerPort(name, port); }
    bool publishPeerPortIndexed(const std::string& name, Port* port, uint32_t index);
    bool publishMasterPortIndexed(const std::string& name, Port* port, uint32_t index) {
        return publishPeerPortIndexed(name, port, index);
    }
    bool publishSlavePortIndexed(const std::string& name, Port* port, uint32_t index) {
        return publishPeerPortIndexed(name, port, index);
    }
    bool unpublishPort(Port* port) { return ports_.unpublish(port); }
    Port* unpublishPort(const std::string& name) { return ports_.unpublish(name); }
    void unpublishPortArray(const std::string& name, uint32_t count) { ports_.unpublishArray(name, count); }

    // Appends the child and binds the fan-out port to its "$control".
    void addChildComponent(ComponentBase* child);
    // Removes every list element equal to the child and unbinds its "$control".
    void removeChildComponent(ComponentBase* child);

    void registerInterface(const std::string& interfaceName, quorix::CAInterface* iface);
    void unregisterInterface(const std::string& interfaceName);

    // Through "message" when bound; else printed with its severity prefix
    // (a fatal message then aborts).
    void sendMessage(const std::string& text, int32_t severity);
    void message(int32_t severity, const char* format, ...) __attribute__((format(printf, 3, 4)));

    const PortMap& publishedPorts() const { return ports_.map(); }
    const InterfaceMap& debugInterfaces() const { return interfaces_; }
    const ChildComponents& children() const { return children_; }
    SimulationEngine* simulationContext() const { return engine_; }
    LOOMControlProtocol& controlPort() { return control_; }
    // Made, and bound from "$control", on the first call.
    LOOMControlProtocol& fanOutPort() { return fanOut_.get(control_); }

private:
    // The qualified name taken apart once.
    Component(ComponentNames names, SimulationEngine* engine);

    struct ExtraControlPort {
        explicit ExtraControlPort(Component* owner);
        // The published ports, every one made, while port discovery is
        // enabled; else null.
        const PortMap* answer();

        Component* owner;
        internal_t::slave_port_t port;
    };

    std::string hierarchicalName_;
    SimulationEngine* engine_;
    ChildComponents children_;
    LOOMControlProtocol control_;
    FanOutPort fanOut_;

protected:
    // Makes the ports published with a stand-in until first asked for, so
    // that port discovery hands out only ports that bind.
    virtual void makeEveryPort() {}

    // What derived classes write their messages to, as to an std::ostream&.
    const ComponentStreamHandle fatalStream;
    const ComponentStreamHandle errorStream;
    const ComponentStreamHandle warningStream;
    const ComponentStreamHandle infoStream;
    const ComponentStreamHandle debugStream;

private:
    PublishedPorts ports_;
    InterfaceMap interfaces_;
    std::unique_ptr<ExtraControlPort> extraControl_;
    std::unique_ptr<glr::GlrPrintfHelper> formatter_;
};

// Prints the component's published ports as its "$extra_control_port"
// reports them, grouping port-array elements of one protocol.
void dbgPrintPortsOn(ComponentBase* component, std::ostream& os);

}  // namespace loom
