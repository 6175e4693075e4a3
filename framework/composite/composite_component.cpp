/*
 * Runs a composite's life cycle from the tables of its type and passes control calls on to its
 * children. Construction reads the parameter rows into values_, index for index with the rows, and
 * binds the handlers of the control and debug ports; addChild then enters the children, whose
 * order fixes the order of the calls. Calls alike for all children go through one shared port by
 * fanOut, configure and serializeState build a probe per child because the arguments differ, and
 * idle walks probes kept since addChild. The parameter functions find a row by id and work on the
 * stored values.
 */
#include "framework/composite/composite_component.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "debug/core/debug_adapter_maker.h"
#include "debug/core/qedi.h"
#include "debug/core/qedi_parameter_records.h"
#include "framework/component/control_probe.h"
#include "framework/component/debug_parameter_functions.h"
#include "framework/component/message_severity.h"
#include "framework/connect/directed_connector_base.h"
#include "framework/connect/behaviour_binding.h"
#include "framework/property/property_defaults.h"
#include "framework/property/property_map.h"
#include "framework/sched/simulation_engine.h"
#include "runtime/bool_text.h"
#include "runtime/text/shown_text.h"

namespace loom {

namespace {

using Behaviours = ChildrenControlPort::Connectors;

constexpr char kSoftwareProperty[] = "executes_software";

// Whether a value of kSoftwareProperty says the component runs software, and
// so loads images.
bool isSoftwareValue(const std::string& value) {
    // An empty value counts as no, so a component whose property is missing or blank is treated as
    // running no software; any text other than "0" counts as yes.
    return !value.empty() && value != "0";
}

// Asked through the component's debug interface, which may come from another
// copy of these classes (the processor-model library).
bool runsSoftware(quorix::CAInterface* component) {
    // A null component or one without this interface both end as a null debug pointer, which the
    // return expression below answers with false.
    auto* debug = component ? static_cast<quorix::QEDI*>(component->findInterface("quorix.QEDI2", 0, nullptr))
                            : nullptr;
    // Built once, as the question is the same for each component: 12 characters of prefix and 17
    // of property name, so the size passed below is 30 with the terminating zero.
    static const std::string command = std::string("GetProperty:") + kSoftwareProperty;
    // Zeroed beforehand, so a call that succeeds without writing an answer leaves the empty text,
    // which means no software.
    char value[32] = {};
    return debug != nullptr &&
           debug->QEDIXfaceBypass(static_cast<uint32_t>(command.size() + 1), command.c_str(), sizeof value,
                                  value) == quorix::QEDI_RET_OK &&
           isSoftwareValue(value);
}

}  // namespace

namespace composite_detail {

// The value's low `width` bits (all 64 for a width of 0 or above 63).
uint64_t keepWidth(uint64_t value, uint8_t width) {
    // Widths of 64 and more are taken out first because shifting a 64-bit value by 64 is
    // undefined. With width 8 the mask is 0xFF, so 0x1FF becomes 0xFF.
    return width == 0 || width >= 64 ? value : value & ((uint64_t{1} << width) - 1);
}

// Serves boolean and integer rows only: a text row would fall through to the integer reading, so
// callers branch on kText before calling. The result is not yet cut to the row's width; keepWidth
// does that.
uint64_t readingOf(const CompositeParameterRow& row, const Params& given) {
    if (row.kind == CompositeParameterKind::kBool) {
        return getPropertyBoolOr(given, row.name, row.defaultValue != 0) ? 1 : 0;
    }
    return getPropertyU64Clamped(given, row.name, row.defaultValue, row.minimum, row.maximum);
}

// A maximum below the minimum marks a row without a range, for which parameter_write_func takes
// any value. Equal bounds still form a range, of one value.
bool hasRange(const CompositeParameterRow& row) {
    return row.maximum >= row.minimum;
}

quorix::QEDIParameterInfo_t parameterInfo(const CompositeParameterRow& row) {
    // Indexed by the numeric value of row.kind, so the entries must stay in the order of
    // CompositeParameterKind's enumerators.
    static const uint32_t kDataType[] = {quorix::QEDI_PARAM_BOOL, quorix::QEDI_PARAM_INT,
                                         quorix::QEDI_PARAM_STRING};
    return quorix::QEDIParameterInfo_t(row.id, row.name, kDataType[static_cast<int>(row.kind)],
                                       row.description, row.isRunTime, row.minimum, row.maximum,
                                       row.defaultValue, row.defaultText);
}

}  // namespace composite_detail

namespace {

// The row of `description` serving `id`, or null.
const CompositeParameterRow* rowIn(const CompositeDescription& description, uint32_t id) {
    // A linear search in table order: when two rows share an id, the first one serves it.
    for (size_t i = 0; i < description.parameterCount; ++i) {
        if (description.parameters[i].id == id) return &description.parameters[i];
    }
    return nullptr;
}

// The debug interface's parameter records of a type, in accessor order:
// made once per type (its rows), shared by its instances, never freed.
const std::vector<quorix::QEDIParameterInfo_t>& describedParameters(const CompositeDescription& description) {
    using Key = std::pair<const CompositeParameterRow*, const uint32_t*>;
    // Guards both the lookup and the filling, as components of one type may be built on several
    // threads. The reference returned outlives the lock: map nodes do not move, and a filled
    // vector is not changed again.
    static std::mutex mutex;
    static auto* const described = new std::map<Key, std::vector<quorix::QEDIParameterInfo_t>>;
    const std::lock_guard<std::mutex> lock(mutex);
    // The key is the two table addresses, not their contents, so the tables must stay in place for
    // the life of the process. An entry is filled only by the call that creates it.
    const auto [at, made] = described->try_emplace(Key(description.parameters, description.accessorOrder));
    if (made) {
        at->second.reserve(description.accessorCount);
        for (size_t i = 0; i < description.accessorCount; ++i) {
            // An accessor id without a row is left out, so the list can be shorter than
            // accessorCount.
            if (const CompositeParameterRow* row = rowIn(description, description.accessorOrder[i]))
                at->second.push_back(composite_detail::parameterInfo(*row));
        }
    }
    return at->second;
}

}  // namespace

// Repeats the constructor's reading without needing a component, so that children can be given the
// values their parent will hold; the two must be changed together.
Params ownValuesOf(const CompositeDescription& description, const Params& given) {
    Params values;
    for (size_t i = 0; i < description.parameterCount; ++i) {
        const CompositeParameterRow& row = description.parameters[i];
        if (row.kind == CompositeParameterKind::kText) {
            values[row.name] = getPropertyString(given, row.name, row.defaultText);
            continue;
        }
        // Cutting and then extending gives the child the number the parent reads back: 255 in a
        // signed 8-bit row whose range admits it is kept as 0xFF and written as "-1".
        const uint64_t bits =
            composite_detail::keepWidth(composite_detail::readingOf(row, given), row.widthBits);
        values[row.name] = std::to_string(composite_detail::extendWidth(bits, row.widthBits, row.isSigned));
    }
    return values;
}

// Copies the description but not the tables it points to, so those must outlive the component. The
// base is built first, because the loop reads the parameters_ it holds. The parameterWritten hook
// is not called here; applyOwnParameters does that later.
CompositeComponent::CompositeComponent(const char* qualifiedName, SimulationEngine* engine,
                                       const Params& parameters, const CompositeDescription& description)
    : LoomComposerComponent(qualifiedName, engine, parameters, description.properties),
      description_(description),
      values_(description.parameterCount) {
    MTDomainsResult domains;
    parseMTDomains(domains);
    for (size_t i = 0; i < description_.parameterCount; ++i) {
        const CompositeParameterRow& row = description_.parameters[i];
        if (row.kind == CompositeParameterKind::kText) {
            values_[i].text = getPropertyString(parameters_, row.name, row.defaultText);
        } else {
            values_[i].bits =
                composite_detail::keepWidth(composite_detail::readingOf(row, parameters_), row.widthBits);
        }
    }
    // Points into the shared per-type list, which is never freed, so the component neither owns
    // nor releases it.
    parameterDescriptions_ = &describedParameters(description_);
    bindControlBehaviours();
    bindDebugProtocolBehaviours();
}

CompositeComponent::~CompositeComponent() = default;

void CompositeComponent::bindControlBehaviours() {
    auto& control = control_.connector;
    bindBehaviour<&CompositeComponent::configure>(control.configure, this);
    bindBehaviour<&CompositeComponent::init>(control.init, this);
    bindBehaviour<&CompositeComponent::interconnect>(control.interconnect, this);
    bindBehaviour<&CompositeComponent::reset>(control.reset, this);
    bindBehaviour<&CompositeComponent::loadApplicationFile>(control.loadApplicationFile, this);
    bindBehaviour<&CompositeComponent::serializeState>(control.serializeState, this);
    bindBehaviour<&CompositeComponent::disconnect>(control.disconnect, this);
    bindBehaviour<&CompositeComponent::terminate>(control.terminate, this);
    bindBehaviour<&CompositeComponent::populateQEDIMap>(control.populateQEDIMap, this);
    bindBehaviour<&CompositeComponent::step>(control.step, this);
    bindBehaviour<&CompositeComponent::getProperty>(control.getProperty, this);
    bindBehaviour<&CompositeComponent::emptyAnswer>(control.bypass, this);
    bindBehaviour<&CompositeComponent::emptyAnswer>(control.callSimEngine, this);
    bindBehaviour<&CompositeComponent::ignore>(control.run, this);
    bindBehaviour<&CompositeComponent::ignore>(control.stop, this);
    bindBehaviour<&CompositeComponent::idle>(control.idle, this);
    bindBehaviour<&CompositeComponent::ignoreEngine>(control.setSimulationEngine, this);
    bindBehaviour<&CompositeComponent::ignoreMessage>(control.message, this);
    // Left out of this list are "idle", which is a peer behaviour, and the behaviours bound above
    // to emptyAnswer and the ignoring stubs.
    for (DirectedConnectorBase* local : std::initializer_list<DirectedConnectorBase*>{
             &control.configure, &control.init, &control.interconnect, &control.reset,
             &control.loadApplicationFile, &control.serializeState, &control.disconnect, &control.terminate,
             &control.populateQEDIMap, &control.step, &control.getProperty}) {
        local->setLocalOnly(true);
    }
}

void CompositeComponent::bindDebugProtocolBehaviours() {
    auto& debug = qediPort_.connector;
    bindBehaviour<&CompositeComponent::debugLoadApplicationFile>(debug.LoadApplicationFile, this);
    bindBehaviour<&CompositeComponent::debugGetProperty>(debug.GetProperty, this);
    bindBehaviour<&CompositeComponent::debugGetApplicationsAndCommandLineParams>(
        debug.GetApplicationsAndCommandLineParams, this);
}

// The child needs its "$control" in place before this call, since it is looked up and bound at
// once. Only a plain pointer is kept in children_, and the order of the calls is the order in
// which fan-outs and per-child walks reach the children.
void CompositeComponent::addChild(ComponentBase* child, const std::string& instanceName) {
    child->setParent(this);
    addChildComponent(child);
    Port* control = child->findPort("$control");
    childrenControl().connectTo(control);
    children_.push_back(Child{instanceName, child});
    // A composite, built whole before it is added, passes idle on to its own
    // probes only: with none, telling it would do nothing.
    const auto* composite = dynamic_cast<const CompositeComponent*>(child);
    // Because of this early return, a composite must have received its own children before it is
    // added: one that gains idle work afterwards is not told "idle" from here.
    if (composite != nullptr && composite->idleProbes_.empty()) return;
    static const InternedName kIdle("idle");
    auto probe = std::make_unique<IdleProbe>(kIdle, control);
    // Held by pointer, so that a bound probe stays at its address while the vector grows; an
    // unbound one is dropped on return.
    if (!probe->connector.isUnbound()) idleProbes_.push_back(std::move(probe));
}

// Binds the answers to "quit" and "message" as soon as the port exists, so they are in place
// before the first child is connected. Later calls return the same port.
ChildrenControlPort& CompositeComponent::childrenControl() {
    if (!childrenControl_) {
        childrenControl_ = std::make_unique<ChildrenControlPort>();
        auto& children = childrenControl_->connector;
        bindBehaviour<&CompositeComponent::forwardQuit>(children.quit, this);
        bindBehaviour<&CompositeComponent::childMessage>(children.message, this);
    }
    return *childrenControl_;
}

// The member pointer selects the connector, so one body serves all the shared behaviours. A
// composite without children has never made the port and returns at once. Being private and
// defined here, it is out of reach of derived classes, which repeat a fan-out through
// resetChildren.
template <class Connector, class... Args>
void CompositeComponent::fanOut(Connector ChildrenControlPort::Connectors::*behaviour, Args&&... args) {
    if (!childrenControl_) return;
    Connector& connector = childrenControl_->connector.*behaviour;
    if (!connector.isUnbound()) connector(std::forward<Args>(args)...);
}

// Each probe was bound when it was stored, but is tested again on each walk because it is kept for
// the composite's whole life.
void CompositeComponent::idle() {
    for (const auto& probe : idleProbes_)
        if (!probe->connector.isUnbound()) probe->connector();
}

// With nobody controlling this composite the request ends here without effect.
void CompositeComponent::forwardQuit() {
    auto& quit = control_.connector.quit;
    if (!quit.isUnbound()) quit();
}

// The properties given here serve the children only: the composite's own values were read at
// construction and do not change. Children are configured before the debug set-up, and
// describeDebugInstance comes last because it needs the instance made by that set-up.
void CompositeComponent::configure(const Params& properties) {
    static const InternedName kConfigure("configure");
    for (const Child& child : children_) {
        // Lives for one turn of the loop, so this child alone is bound and receives only the
        // properties extracted for its name.
        ControlProbe<void(const Params&)> probe(kConfigure, child.component->findPort("$control"));
        if (!probe.connector.isUnbound()) probe.connector(extractChildProperties(properties, child.name));
    }
    setUpDebugInterface(makeDebugAdapter(), parameterFunctionsOf(this), ownDebugRegisters());
    describeDebugInstance();
}

quorix::QEDI* CompositeComponent::makeDebugAdapter() {
    return glr::makeDebugAdapter(description_.typeName, this, systemComponentOf(engine_));
}

void CompositeComponent::init() {
    flushMessagesSilently();
    initOwnPart();
    fanOut(&Behaviours::init);
    initAfterChildren();
}

void CompositeComponent::interconnect() {
    fanOut(&Behaviours::interconnect);
}

void CompositeComponent::reset(int level) {
    flushMessages(false);
    // Errors recorded before the reset are raised to a fatal message before any state, own or of a
    // child, is touched.
    if (errorsSeen()) reportMessage("Shutting down due to prior errors.", kSeverityFatal);
    resetOwnState(level);
    resetChildren(level);
    resetAfterChildren(level);
}

void CompositeComponent::resetChildren(int level) {
    fanOut(&Behaviours::reset, level);
}

// Does not enter the file in applicationFiles_; only a load through the debug protocol is recorded
// there.
void CompositeComponent::loadApplicationFile(const std::string& file) {
    loadApplicationOwnPart(file);
    fanOut(&Behaviours::loadApplicationFile, file);
}

void CompositeComponent::serializeState(const char* name, cp::SerializationInterface* serializer) {
    static const InternedName kSerializeState("serializeState");
    for (const Child& child : children_) {
        ControlProbe<void(const char*, cp::SerializationInterface*)> probe(
            kSerializeState, child.component->findPort("$control"));
        if (probe.connector.isUnbound()) continue;
        // A null name counts as empty, giving ".cpu" for a child "cpu"; under "top" it is
        // "top.cpu", and a composite child extends that in turn. The text lives only until the end
        // of this turn, so the pointer passed is valid just during the call.
        const std::string childName = std::string(name ? name : "") + "." + child.name;
        probe.connector(childName.c_str(), serializer);
    }
}

void CompositeComponent::disconnect() {
    disconnectOwnPart();
    fanOut(&Behaviours::disconnect);
}

// Runs children first, the reverse of "disconnect", so they can still use what the composite owns.
// The debug interface goes last because releaseBeforeAdapter may still need the adapter.
void CompositeComponent::terminate() {
    fanOut(&Behaviours::terminate);
    releaseBeforeAdapter();
    tearDownDebugInterface();
}

// The hook follows requests made through this behaviour only; subtreeRunsSoftware calls
// populateSubtreeQEDIMap directly and so does not trigger it.
void CompositeComponent::populateQEDIMap(InterfaceMap& map, const std::string& prefix) {
    populateSubtreeQEDIMap(map, prefix);
    onQEDIMapPopulated();
}

void CompositeComponent::step() {
    fanOut(&Behaviours::step);
}

// An unknown key and a property with an empty value give the same answer here; debugGetProperty
// tells them apart by its status.
std::string CompositeComponent::getProperty(const std::string& key) {
    const auto found = properties.find(key);
    return found != properties.end() ? found->second : std::string();
}

std::string CompositeComponent::emptyAnswer(const std::string&) {
    return std::string();
}

// A debugger's load is refused when nothing below would take it, as a
// component that loads no images refuses it.
void CompositeComponent::debugLoadApplicationFile(const std::string& file) {
    // Checked before anything is loaded, so a refused file neither reaches a child nor appears in
    // the recorded list.
    if (!subtreeRunsSoftware()) {
        reportMessage(getHierarchicalName() + ": cannot load " + glr::quoted(file) +
                          ": no component of it runs software",
                      kSeverityError);
        return;
    }
    loadApplicationFile(file);
    // Recorded with an empty command line. The file name is the key, so loading the same file
    // twice leaves one entry.
    applicationFiles_[file] = std::string();
}

// The own property is tried first, which spares building the subtree's map. That map is made
// afresh for each call, so children added since the last one are seen.
bool CompositeComponent::subtreeRunsSoftware() {
    const auto own = properties.find(kSoftwareProperty);
    if (own != properties.end() && isSoftwareValue(own->second)) return true;
    InterfaceMap subtree;
    populateSubtreeQEDIMap(subtree, std::string());
    for (const auto& entry : subtree) {
        if (runsSoftware(entry.second)) return true;
    }
    return false;
}

// Status 0 means found and 1 unknown; in the second case the value is cleared, not left as the
// caller passed it.
quorix::QEDIReturn_t CompositeComponent::debugGetProperty(const std::string& key, std::string& value) {
    const auto found = properties.find(key);
    value = found != properties.end() ? found->second : std::string();
    return found != properties.end() ? quorix::QEDIReturn_t(0) : quorix::QEDIReturn_t(1);
}

void CompositeComponent::debugGetApplicationsAndCommandLineParams(TextMap& map) {
    map = applicationFiles_;
}

const CompositeParameterRow* CompositeComponent::rowOf(uint32_t id) const {
    return rowIn(description_, id);
}

// Returns the status for an undefined id, so callers can report and return in one statement. Id 42
// is printed as '0x0000002a'.
uint32_t CompositeComponent::undefinedParameter(const char* function, uint32_t id) const {
    std::printf("error: Component__%s::%s: undefined parameter id '0x%08x'\n", description_.typeName,
                function, id);
    return 1;
}

uint32_t CompositeComponent::parameter_read_func(uint32_t id, uint64_t* value) {
    // Tested before the id, so a missing place gives 3 even for an unknown id.
    if (!value) return 3;
    const CompositeParameterRow* row = rowOf(id);
    if (!row || row->kind == CompositeParameterKind::kText)
        return undefinedParameter("parameter_read_func", id);
    *value = static_cast<uint64_t>(integerParameter(static_cast<size_t>(row - description_.parameters)));
    return 0;
}

// A known id of a boolean or integer row is refused like an unknown one, and the caller's text is
// left untouched.
uint32_t CompositeComponent::parameter_read_string_func(uint32_t id, std::string& value) {
    const CompositeParameterRow* row = rowOf(id);
    if (!row || row->kind != CompositeParameterKind::kText) {
        return undefinedParameter("parameter_read_string_func", id);
    }
    value = values_[static_cast<size_t>(row - description_.parameters)].text;
    return 0;
}

// Unlike construction, which clamps, a write outside the range is refused with 5: the stored value
// stays and parameterWritten is not called.
uint32_t CompositeComponent::parameter_write_func(uint32_t id, const uint64_t* value) {
    if (!value) return 3;
    const CompositeParameterRow* row = rowOf(id);
    if (!row || row->kind == CompositeParameterKind::kText)
        return undefinedParameter("parameter_write_func", id);
    const size_t index = static_cast<size_t>(row - description_.parameters);
    ParameterValue& stored = values_[index];
    if (row->kind == CompositeParameterKind::kBool) {
        stored.bits = *value != 0 ? 1 : 0;
    } else {
        const int64_t asSigned = static_cast<int64_t>(*value);
        // Compares the full value before it is cut to width: 256 for an 8-bit row with range 0 to
        // 255 is refused, where cutting first would have stored 0.
        if (composite_detail::hasRange(*row) && (asSigned < row->minimum || asSigned > row->maximum))
            return 5;
        stored.bits = composite_detail::keepWidth(*value, row->widthBits);
    }
    // Comes after the store, so an override that reads integerParameter sees the new value.
    parameterWritten(index);
    return 0;
}

uint32_t CompositeComponent::parameter_write_string_func(uint32_t id, const std::string& value) {
    const CompositeParameterRow* row = rowOf(id);
    if (!row || row->kind != CompositeParameterKind::kText) {
        return undefinedParameter("parameter_write_string_func", id);
    }
    const size_t index = static_cast<size_t>(row - description_.parameters);
    values_[index].text = value;
    parameterWritten(index);
    return 0;
}

// Answers 0 for an unknown name, not the 0xFFFFFFFF of an empty one. Names are compared exactly,
// and the first row wins when two share a name.
uint32_t CompositeComponent::parameter_name_to_id_func(const std::string& name) const {
    if (name.empty()) return 0xFFFFFFFFu;
    for (size_t i = 0; i < description_.parameterCount; ++i) {
        if (name == description_.parameters[i].name) return description_.parameters[i].id;
    }
    return 0;
}

// Belongs in the derived constructor: during the base's construction a virtual call would not
// reach the derived parameterWritten. Going through the write functions makes that hook run for
// each accepted value.
void CompositeComponent::applyOwnParameters() {
    for (size_t i = 0; i < description_.parameterCount; ++i) {
        const CompositeParameterRow& row = description_.parameters[i];
        const uint32_t id = parameter_name_to_id_func(row.name);
        if (row.kind == CompositeParameterKind::kText) {
            parameter_write_string_func(id, getPropertyString(parameters_, row.name, row.defaultText));
            continue;
        }
        uint64_t value = composite_detail::readingOf(row, parameters_);
        // A boolean that was not given takes its default from the row's text here, whereas
        // readingOf takes it from the numeric default.
        if (row.kind == CompositeParameterKind::kBool && parameters_.find(row.name) == parameters_.end()) {
            value = parseBool(row.defaultText, nullptr) ? 1 : 0;
        }
        parameter_write_func(id, &value);
    }
}

}  // namespace loom
