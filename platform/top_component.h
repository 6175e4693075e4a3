// The platform's top component until the board exists: the two processors
// and the clock tree, with the generic control behaviours of a composite.
#pragma once

#include "framework/component/loom_composer_component.h"
#include "framework/protocol/loom_control_protocol.h"

#include <memory>
#include <vector>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ZRK_TQB2_Tessel_Z44_UVO : public LoomComposerComponent {
public:
    Component__ZRK_TQB2_Tessel_Z44_UVO(const char* qualifiedName, loom::SimulationEngine* engine,
                                       const loom::Params& params);
    ~Component__ZRK_TQB2_Tessel_Z44_UVO() override;

    // The top reaches its children only through its own per-child ports.
    void connectControlPort(loom::ComponentBase*) override {}
    void disconnectControlPort(loom::ComponentBase*) override {}

    bool nscCfg0() const { return nscCfg0_; }
    bool nscCfg1() const { return nscCfg1_; }
    // The child of that instance name, or null.
    loom::ComponentBase* child(const std::string& instance) const;

private:
    // One control port per child, bound to the child's "$control".
    struct child_link;

    void createChildren(const loom::Params& params);
    void connectChildren();
    void bindControlBehaviours();

    void configure(const loom::Params& params);
    void init();
    void interconnect();
    void reset(int level);
    void loadApplicationFile(const std::string& file);
    void disconnect();
    void terminate();
    void step();
    void populateQEDIMap(loom::InterfaceMap& map, const std::string& prefix) override;
    std::string getProperty(const std::string& key);
    std::string emptyText(const std::string&) { return ""; }
    void childMessage(const std::string& text, int severity) { reportMessage(text, severity); }

    bool nscCfg0_ = false;
    bool nscCfg1_ = false;
    std::vector<std::unique_ptr<child_link>> children_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
