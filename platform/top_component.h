// The platform's top component until the board exists: the two processors
// and the clock tree, with the generic control behaviours of a composite, its
// debug adapter (made in "configure", deleted in "terminate"), its two
// parameters and the debug-protocol behaviours.
#pragma once

#include "framework/component/loom_composer_component.h"
#include "framework/protocol/loom_control_protocol.h"
#include "platform/wiring/composite_wiring.h"

#include <memory>
#include <vector>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__ZRK_TQB2_Tessel_Z44_UVO : public LoomComposerComponent, private WiringHost {
public:
    Component__ZRK_TQB2_Tessel_Z44_UVO(const char* qualifiedName, loom::SimulationEngine* engine,
                                       const loom::Params& params);
    ~Component__ZRK_TQB2_Tessel_Z44_UVO() override;

    // The top reaches its children only through its own per-child ports.
    void connectControlPort(loom::ComponentBase*) override {}
    void disconnectControlPort(loom::ComponentBase*) override {}

    bool nscCfg0() const { return nscCfg0_; }
    bool nscCfg1() const { return nscCfg1_; }

    // Status 0 success, 1 undefined id (with a message on standard output),
    // 3 no place for the value.
    uint32_t parameter_read_func(uint32_t id, uint64_t* value);
    uint32_t parameter_read_string_func(uint32_t id, std::string& value);
    uint32_t parameter_write_func(uint32_t id, const uint64_t* value);
    uint32_t parameter_write_string_func(uint32_t id, const std::string& value);
    // The id of a parameter; 0xFFFFFFFF for the empty name, 0 for any other.
    static uint32_t parameter_name_to_id_func(const std::string& name);
    // The child of that instance name, or null.
    loom::ComponentBase* child(const std::string& instance) const;

private:
    // One control port per child, bound to the child's "$control".
    struct child_link;

    void createChildren(const loom::Params& params);
    // The interim top wires children only.
    loom::Port* ownPort(uint32_t row, uint32_t element) override;
    loom::ComponentBase* wiredChild(const char* instance) override;
    void bindControlBehaviours();
    void bindDebugBehaviours();
    // The parameter of that id, or null.
    bool* parameter(uint32_t id);

    void configure(const loom::Params& params);
    void init();
    void interconnect();
    void reset(int level);
    void loadApplicationFile(const std::string& file);
    void disconnect();
    void terminate();
    void step();
    std::string getProperty(const std::string& key);
    std::string emptyText(const std::string&) { return ""; }
    void childMessage(const std::string& text, int severity) { reportMessage(text, severity); }
    // A child's "quit" (the front panel's window closed) goes on to the export layer.
    void childQuit() {
        if (!control_.connector.quit.isUnbound()) control_.connector.quit();
    }
    void debugLoadApplicationFile(const std::string& file);
    quorix::QEDIReturn_t debugGetProperty(const std::string& key, std::string& value);
    void debugGetApplicationsAndCommandLineParams(loom::TextMap& map);

    bool nscCfg0_ = false;
    bool nscCfg1_ = false;
    std::vector<std::unique_ptr<child_link>> children_;
    // Application file name to command line.
    loom::TextMap applications_;
    CompositeWiring wiring_;
};

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
