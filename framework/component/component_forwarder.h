// A component that owns another one (its target) and answers every
// component operation by passing it on; the port-only wrappers of generated
// components derive from it and bind their own ports to the target's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "debug/core/params.h"
#include "framework/component/component_base.h"

namespace loom {

class ComponentFactory;
class SimulationEngine;

class ComponentBaseForwarder : public ComponentBase {
public:
    enum Direction : int32_t {
        kTargetToCaller = 0,  // the target's port binds (as master) to the caller's
        kCallerToTarget = 1,
        kCallerToTargetPeer = 2,
    };

    explicit ComponentBaseForwarder(ComponentBase* target = nullptr) : target_(target) {}
    ComponentBaseForwarder(const ComponentBaseForwarder&) = delete;
    ComponentBaseForwarder& operator=(const ComponentBaseForwarder&) = delete;
    // Deletes the target.
    ~ComponentBaseForwarder() override;

    // Replaces the target without deleting the previous one.
    void setTarget(ComponentBase* target) { target_ = target; }
    ComponentBase* target() const { return target_; }

    // Each passes the call on to the target. Without a target each reports
    // an error on standard output and answers an empty name, no parent or
    // the null port (null for the lookups).
    std::string getName() const override;
    std::string getTypeName() const override;
    Node* getParent() const override;
    void setParent(Node* parent) override;
    std::string getHierarchicalName() const override;
    Port* findPort(const std::string& name) override;
    Port* findPortIndexed(const std::string& name, int32_t index) override;
    Port* lookupPort(const std::string& name) override;
    Port* lookupPortIndexed(const std::string& name, int32_t index) override;

    // Binds `port` with the target's port `name` in `direction`; any other
    // direction binds nothing. Without a target: an error and no binding.
    void connectPort(int32_t direction, const std::string& name, Port* port);
    // The same for elements 0 to count-1 of the target's port array `name`.
    void connectPortArray(int32_t direction, const std::string& name, Port* const* ports, uint32_t count);

private:
    // True with a target; else reports that `operation` was not passed on.
    bool hasTarget(const char* operation) const;
    static void bind(int32_t direction, Port* targetPort, Port* port);

    ComponentBase* target_;
};

struct WrapperOption {
    std::string key;
    std::vector<std::string> values;
};

struct WrapperOptions {
    uint8_t flag = 0;
    std::vector<WrapperOption> options;
};

// Instantiates through `factory` when the options' flag is set, the name is
// empty, or the first "tool" option's first value is "no_wrap"; else null.
ComponentBase* createWrappedComponent(ComponentFactory* factory, const WrapperOptions& options,
                                      const std::string& name, const std::string& instanceName,
                                      SimulationEngine* engine, const Params& params);

}  // namespace loom
