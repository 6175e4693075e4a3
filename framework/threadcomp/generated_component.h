// Written by hand, not generated: the layout that the scheduler and clocking
// components share with generated components. It holds the control
// behaviours (the type's own part, then the children reached through the
// control tree; "terminate" the other way round), the per-child control ports
// that hand each child its share of "configure", the debug set-up after it
// (released again at the end of "terminate"), the debug-interface behaviours
// and the four parameter functions of a type without parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/component/loom_composer_component.h"
#include "framework/generated/filtered_child.h"
#include "framework/generated/generated_type_row.h"

namespace loom {

class GeneratedComponent : public LoomComposerComponent {
public:
    GeneratedComponent(const char* qualifiedName, SimulationEngine* engine, const Params& parameters,
                       const GeneratedTypeRow& row);
    ~GeneratedComponent() override;

    // Status 0 success, 1 undefined id (with a message on standard output),
    // 3 no place for the value.
    uint32_t parameter_read_func(uint32_t id, uint64_t* value);
    uint32_t parameter_read_string_func(uint32_t id, std::string& value);
    uint32_t parameter_write_func(uint32_t id, const uint64_t* value);
    uint32_t parameter_write_string_func(uint32_t id, const std::string& value);
    // 0xFFFFFFFF for the empty name, 0 for any other: no type here has
    // parameters.
    static uint32_t getParameterIdByName(const std::string& name);

    const std::vector<std::string>& applicationFiles() const { return applicationFiles_; }
    const ChildParameterProxies& childParameterProxies() const { return proxies_; }

protected:
    // Creates the child that `child` describes with its share of the map,
    // through the child's filter when the row names one (the filter is kept
    // for the component's life), adds it and binds a control port of its own
    // to it.
    ComponentBase* createChild(const GeneratedChildRow& child);

    // The type's own part of "init" (run before the children's) and of
    // "terminate" (run after the children's).
    virtual void onInit() {}
    virtual void onTerminate() {}

private:
    struct ChildControl;

    uint32_t undefinedParameter(const char* function, uint32_t id);
    void configure(const Params& properties);
    void init();
    void reset(int level);
    void terminate();
    // The layout's "populateQEDIMap" behaviour, which also puts the
    // parameter proxies in front of the filtered children on its first call.
    void populateQEDIMapAndProxies(InterfaceMap& map, const std::string& prefix);
    std::string getProperty(const std::string& key);
    std::string bypass(const std::string& request);
    void loadApplicationFile(const std::string& file);
    quorix::QEDIReturn_t getDebugProperty(const std::string& key, std::string& value);
    void getApplicationsAndCommandLineParams(TextMap& map);

    std::string typeName_;
    // Every own parameter: the given value, else the type's default text.
    Params ownValues_;
    std::vector<std::unique_ptr<ChildControl>> childControls_;
    // Declared after the children's filters, which they point to.
    ChildParameterProxies proxies_;
    std::vector<std::string> applicationFiles_;
};

}  // namespace loom
