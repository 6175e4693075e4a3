#include "framework/threadcomp/generated_component.h"

#include <cstdio>

#include "framework/component/debug_parameter_functions.h"
#include "framework/component/message_severity.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/generated/generated_type_records.h"
#include "framework/property/property_map.h"
#include "framework/property/property_ref.h"
#include "framework/threadcomp/generated_properties.h"

namespace loom {

struct GeneratedComponent::ChildControl {
    std::string name;
    LOOMControlProtocol port;
    // Null for a child created without a filter.
    std::unique_ptr<ParameterFilter> filter;
};

namespace generated_component_detail {

// The type's own parameter list, read from its static records (no child's
// entry is built): the given value of each, else its default text.
Params ownParameterValues(const GeneratedTypeRow& row, const Params& given) {
    const ComponentInstanceInfo own = ownEntryOf(row);
    Params values;
    for (uint32_t i = 0; i < own.parameterCount; ++i) {
        const quorix::QEDIParameterInfo_t& parameter = own.parameterInfos[i];
        const auto found = given.find(parameter.name);
        values[parameter.name] = found != given.end() ? found->second : parameter.defaultString;
    }
    return values;
}

}  // namespace generated_component_detail

GeneratedComponent::GeneratedComponent(const char* qualifiedName, SimulationEngine* engine,
                                       const Params& parameters, const GeneratedTypeRow& row)
    : LoomComposerComponent(qualifiedName, engine, parameters, generatedProperties(*row.type).data()),
      typeName_(row.type->typeName),
      ownValues_(generated_component_detail::ownParameterValues(row, parameters)) {
    MTDomainsResult domains;
    parseMTDomains(domains);
    auto& control = control_.connector;
    // These answer for this component alone; the children get "configure"
    // through their own control ports, and "terminate" is forwarded before
    // this type's own part runs.
    control.configure.setLocalOnly(true);
    control.terminate.setLocalOnly(true);
    control.getProperty.setLocalOnly(true);
    control.bypass.setLocalOnly(true);
    control.serializeState.setLocalOnly(true);
    bindBehaviour<&GeneratedComponent::configure>(control.configure, this);
    bindBehaviour<&GeneratedComponent::init>(control.init, this);
    bindBehaviour<&GeneratedComponent::reset>(control.reset, this);
    bindBehaviour<&GeneratedComponent::terminate>(control.terminate, this);
    bindBehaviour<&GeneratedComponent::getProperty>(control.getProperty, this);
    bindBehaviour<&GeneratedComponent::bypass>(control.bypass, this);
    bindBehaviour<&LoomComposerComponent::serialize>(control.serializeState, this);
    bindBehaviour<&GeneratedComponent::populateQEDIMapAndProxies>(control.populateQEDIMap, this);
    auto& debug = qediPort_.connector;
    bindBehaviour<&GeneratedComponent::loadApplicationFile>(debug.LoadApplicationFile, this);
    bindBehaviour<&GeneratedComponent::getDebugProperty>(debug.GetProperty, this);
    bindBehaviour<&GeneratedComponent::getApplicationsAndCommandLineParams>(
        debug.GetApplicationsAndCommandLineParams, this);
}

GeneratedComponent::~GeneratedComponent() = default;

ComponentBase* GeneratedComponent::createChild(const GeneratedChildRow& row) {
    auto control = std::make_unique<ChildControl>();
    control->name = row.instanceName;
    if (row.makeFilter) control->filter = row.makeFilter();
    ComponentBase* child = instantiateFilteredChild(getHierarchicalName(), parameters_, ownValues_, row,
                                                    control->filter.get(), engine_);
    child->setParent(this);
    addChildComponent(child);
    control->port.connectTo(child->findPort("$control"));
    childControls_.push_back(std::move(control));
    return child;
}

uint32_t GeneratedComponent::undefinedParameter(const char* function, uint32_t id) {
    std::printf("error: Component__%s::%s: undefined parameter id '0x%08x'\n", typeName_.c_str(), function,
                id);
    return 1;
}

uint32_t GeneratedComponent::parameter_read_func(uint32_t id, uint64_t* value) {
    return value ? undefinedParameter("parameter_read_func", id) : 3;
}

uint32_t GeneratedComponent::parameter_read_string_func(uint32_t id, std::string&) {
    return undefinedParameter("parameter_read_string_func", id);
}

uint32_t GeneratedComponent::parameter_write_func(uint32_t id, const uint64_t* value) {
    return value ? undefinedParameter("parameter_write_func", id) : 3;
}

uint32_t GeneratedComponent::parameter_write_string_func(uint32_t id, const std::string&) {
    return undefinedParameter("parameter_write_string_func", id);
}

uint32_t GeneratedComponent::getParameterIdByName(const std::string& name) {
    return name.empty() ? 0xFFFFFFFFu : 0u;
}

void GeneratedComponent::configure(const Params& properties) {
    for (const auto& child : childControls_) {
        auto& childConfigure = child->port.connector.configure;
        if (!childConfigure.isUnbound()) childConfigure(extractChildProperties(properties, child->name));
    }
    setUpDebugInterface(typeName_.c_str(), parameterFunctionsOf(this));
}

void GeneratedComponent::init() {
    flushMessagesSilently();
    onInit();
}

void GeneratedComponent::reset(int) {
    flushMessages(false);
    if (errorsSeen()) reportMessage("Shutting down due to prior errors.", kSeverityFatal);
}

void GeneratedComponent::terminate() {
    auto& forward = fanOut_.connector.terminate;
    if (!forward.isUnbound()) forward();
    proxies_.clear();
    onTerminate();
    tearDownDebugInterface();
}

void GeneratedComponent::populateQEDIMapAndProxies(InterfaceMap& map, const std::string& prefix) {
    populateSubtreeQEDIMap(map, prefix);
    std::vector<ChildParameterProxies::FilteredChild> filtered;
    for (const auto& child : childControls_) {
        if (child->filter) filtered.push_back({child->name, child->filter.get()});
    }
    proxies_.create(filtered, subtreeInterfaces_, namePrefix_);
}

std::string GeneratedComponent::getProperty(const std::string& key) {
    const std::string* value = PropertyRef(static_cast<const Params&>(properties), key).find();
    return value ? *value : std::string();
}

std::string GeneratedComponent::bypass(const std::string&) {
    return std::string();
}

void GeneratedComponent::loadApplicationFile(const std::string& file) {
    auto& forward = fanOut_.connector.loadApplicationFile;
    if (!forward.isUnbound()) forward(file);
    applicationFiles_.push_back(file);
}

quorix::QEDIReturn_t GeneratedComponent::getDebugProperty(const std::string& key, std::string& value) {
    const std::string* found = PropertyRef(static_cast<const Params&>(properties), key).find();
    value = found ? *found : std::string();
    return found ? quorix::QEDIReturn_t(0) : quorix::QEDIReturn_t(1);
}

void GeneratedComponent::getApplicationsAndCommandLineParams(TextMap& map) {
    for (const std::string& file : applicationFiles_) map[file] = std::string();
}

}  // namespace loom
