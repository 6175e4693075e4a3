// A component that keeps its published ports, its children (owned) and the
// debug interfaces it contributes to the debugger's view of the tree.
#pragma once

#include <string>

#include "debug/core/params.h"
#include "framework/component/child_components.h"
#include "framework/component/component_base.h"
#include "framework/component/published_ports.h"

namespace loom {

class ComponentWithPorts : public NodeImplWithBase<ComponentBase> {
public:
    // `staticProperties` must outlive the component (a type's shared map).
    explicit ComponentWithPorts(const std::string& name,
                                const Params& staticProperties = noStaticProperties());
    ComponentWithPorts(const ComponentWithPorts&) = delete;
    ComponentWithPorts& operator=(const ComponentWithPorts&) = delete;
    // Deletes the children in list order; the ports are not touched.
    ~ComponentWithPorts() override;

    std::string getTypeName() const override;
    // The parent's hierarchical name, ".", the own name.
    std::string getHierarchicalName() const override;
    Port* findPort(const std::string& name) override;
    Port* findPortIndexed(const std::string& name, int32_t index) override;
    Port* lookupPort(const std::string& name) override;
    Port* lookupPortIndexed(const std::string& name, int32_t index) override;

    // Hooks run after a child was added or removed; nothing here.
    virtual void connectControlPort(ComponentBase* child);
    virtual void disconnectControlPort(ComponentBase* child);
    // Hook run at the end of populateQEDIMap; nothing here.
    virtual void collectQEDI(InterfaceMap& map, const std::string& prefix);
    // Adds this component's debug interfaces to `map` under `prefix`, keeping
    // entries the map already has, then runs collectQEDI.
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

    // Appends the child, makes this component its parent, runs connectControlPort.
    void addChildComponent(ComponentBase* child);
    // Removes every list element equal to the child (not deleted), runs
    // disconnectControlPort.
    void removeChildComponent(ComponentBase* child);

    // Under "name" for an empty interface name, else "name.interface"; an
    // existing key keeps its interface.
    void registerInterface(const std::string& interfaceName, quorix::CAInterface* iface);
    void unregisterInterface(const std::string& interfaceName);

    const PortMap& publishedPorts() const { return ports_.map(); }
    const InterfaceMap& debugInterfaces() const { return interfaces_; }
    const ChildComponents& children() const { return children_; }

    // The empty map: no static properties.
    static const Params& noStaticProperties();

protected:
    // The static properties of the component's type.
    const Params& properties;

private:
    PublishedPorts ports_;
    InterfaceMap interfaces_;
    ChildComponents children_;
};

}  // namespace loom
