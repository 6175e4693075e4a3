/*
 * Gives generated components their common machinery: shared property maps, a control port that
 * reaches the children, message delivery and the debug interface. Construction splits the
 * qualified name, finds the shared map for the property table and publishes "$control". Messages
 * go to the bound message behaviour; non-fatal ones wait in a queue while queueing is on or
 * nothing is bound. Setting up the debug interface replaces the old adapter, registers the
 * register and parameter tables, and then gathers the children's interfaces into the map that
 * later subtree queries are answered from.
 */
#include "framework/component/loom_composer_component.h"

#include <cstdarg>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "debug/core/debug_adapter_maker.h"
#include "debug/core/qedi_base_view.h"
#include "debug/core/qedi_register_records.h"
#include "framework/component/ca_opal_interface.h"
#include "framework/component/component_names.h"
#include "framework/component/control_probe.h"
#include "framework/component/message_format.h"
#include "framework/component/message_severity.h"
#include "framework/protocol/loom_control_protocol.h"
#include "framework/sched/component_interface_lookup.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/sched/simulation_engine.h"
#include "framework/trace/component_trace.h"
#include "opal/instance/opal_instance.h"

namespace {

const char* orEmpty(const char* text) {
    return text ? text : "";
}

// The value's bytes as the map keeps them, without a copy.
std::string_view propertyText(const loom::StaticProperty& entry) {
    const char* value = static_cast<const char*>(entry.value);
    if (!value) return {};
    // A length of 0 marks a null-terminated text; any other length is an exact byte count, so zero
    // bytes inside the value are kept.
    return entry.length == 0 ? std::string_view(value) : std::string_view(value, entry.length);
}

// The table as a map, shared by every component whose table holds the same
// properties (a type's instances) and kept for the life of the process.
const loom::Params& sharedStaticProperties(const loom::StaticProperty* table) {
    loom::Params properties;
    // The table ends at the first null key. A null table gives an empty map, and a repeated key
    // keeps its last value.
    for (const loom::StaticProperty* entry = table; entry && entry->key; ++entry)
        properties[entry->key] = std::string(propertyText(*entry));
    static std::mutex mutex;
    // Elements of a std::set do not move, so a returned reference stays valid while other maps are
    // inserted. The set is never destroyed, so components with static storage can still read their
    // properties at exit.
    static auto* const shared = new std::set<loom::Params>;
    const std::lock_guard<std::mutex> lock(mutex);
    return *shared->insert(std::move(properties)).first;
}

// The same, looked up by the table's address first: a type hands the same
// table to each of its instances. The texts seen at that address are kept
// beside the map and compared, so another table made at a freed table's
// address, or one whose texts were rewritten in place, is read anew.
const loom::Params& staticPropertiesOf(const loom::StaticProperty* table) {
    struct Seen {
        std::vector<std::pair<std::string, std::string>> texts;
        const loom::Params* properties;
    };
    static std::mutex mutex;
    static auto* const seen = new std::unordered_map<const loom::StaticProperty*, Seen>;
    // Walks the table and the remembered texts in step. A table that is longer fails at the size
    // test, which also guards the indexing; a shorter one fails at the end: two table entries
    // against three remembered texts leave i at 2, not 3.
    const auto sameTexts = [table](const std::vector<std::pair<std::string, std::string>>& texts) {
        size_t i = 0;
        for (const loom::StaticProperty* entry = table; entry && entry->key; ++entry, ++i) {
            if (i == texts.size() || texts[i].first != entry->key || texts[i].second != propertyText(*entry))
                return false;
        }
        return i == texts.size();
    };
    {
        // The comparison stays under the lock because another thread may be replacing the
        // remembered texts for this address. The map itself is never erased, so its reference can
        // be used after the lock is released.
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = seen->find(table);
        if (found != seen->end() && sameTexts(found->second.texts)) return *found->second.properties;
    }
    // Built outside this function's lock. Two threads that miss together both do the work, but
    // they get the same map, because the shared set holds equal maps once.
    const loom::Params& properties = sharedStaticProperties(table);
    Seen entry{{}, &properties};
    std::size_t count = 0;
    for (const loom::StaticProperty* at = table; at && at->key; ++at) ++count;
    entry.texts.reserve(count);
    for (const loom::StaticProperty* at = table; at && at->key; ++at)
        entry.texts.emplace_back(at->key, propertyText(*at));
    const std::lock_guard<std::mutex> lock(mutex);
    (*seen)[table] = std::move(entry);
    return properties;
}

// The text register every generated type has, read through the accessor
// record that the component hands with it.
loom::QEDIRegisterTableEntry extendedTargetFeatureRegister(uint32_t registerNumber) {
    loom::QEDIRegisterTableEntry entry;
    entry.name = "ETFR";
    entry.groups = "ExtendedTargetFeatureRegisterGroup";
    entry.registerNumber = registerNumber;
    entry.bitsWide = 0;
    entry.display = quorix::QEDI_DISPLAY_STRING;
    entry.description = "Extended Target Features";
    // The three flags that mark the target-feature register; the first, as
    // access mode, makes the register read-only.
    entry.accessMode = 1;
    entry.tableFlag = 1;
    entry.groupPropertiesFlag = 1;
    entry.hasAccessFuncs = 1;
    return entry;
}

}  // namespace

LoomComposerComponent::LoomComposerComponent(const char* qualifiedName, loom::SimulationEngine* engine,
                                             const loom::Params& parameters,
                                             const loom::StaticProperty* staticProperties)
    : LoomComposerComponent(loom::splitQualifiedName(orEmpty(qualifiedName)), engine, parameters,
                            staticProperties) {}

// The base is initialised first and only reads nodeName, so moving hierarchicalName out afterwards
// is fine, and getName() already works for namePrefix_. For "top.cpu:core" the node name is
// "core", the prefix "core." and the hierarchical name "top.cpu.core".
LoomComposerComponent::LoomComposerComponent(loom::ComponentNames names, loom::SimulationEngine* engine,
                                             const loom::Params& parameters,
                                             const loom::StaticProperty* staticProperties)
    : loom::ComponentWithPorts(names.nodeName, staticPropertiesOf(staticProperties)),
      engine_(engine),
      parameters_(parameters),
      namePrefix_(getName() + "."),
      hierarchicalName_(std::move(names.hierarchicalName)) {
    control_.connector.populateQEDIMap.setLocalOnly(true);
    // Parents look this name up in connectControlPort, so the port has to be published before the
    // component is added as a child.
    publishSlavePort("$control", &control_);
}

LoomComposerComponent::~LoomComposerComponent() = default;

void LoomComposerComponent::connectControlPort(loom::ComponentBase* child) {
    if (child) fanOutPort().connectTo(child->findPort("$control"));
}

void LoomComposerComponent::disconnectControlPort(loom::ComponentBase* child) {
    // made() does not create the port, so removing a child never brings a fan-out port into being.
    loom::LOOMControlProtocol* fanOut = fanOut_.made();
    if (child && fanOut != nullptr) fanOut->disconnectFrom(child->findPort("$control"));
}

void LoomComposerComponent::collectQEDI(loom::InterfaceMap& map, const std::string& prefix) {
    loom::LOOMControlProtocol* fanOut = fanOut_.made();
    if (fanOut == nullptr) return;
    auto& populate = fanOut->connector.populateQEDIMap;
    if (!populate.isUnbound()) populate(map, getName().empty() ? prefix : getName() + ".");
}

void LoomComposerComponent::serialize(const char*, cp::SerializationInterface*) {
    printfMessage(loom::kSeverityError,
                  "%s : component needs serialization, but it hasn't been implemented yet!\n",
                  getName().c_str());
}

bool LoomComposerComponent::messageBound() {
    return !control_.connector.message.isUnbound();
}

void LoomComposerComponent::sendQueue() {
    std::vector<QueuedMessage> queued;
    // The queue is emptied before the first delivery, so a handler that reports a message of its
    // own cannot cause the waiting ones to be sent twice.
    queued.swap(queue_);
    for (const QueuedMessage& message : queued) {
        if (!messageBound()) break;
        control_.connector.message(message.text, message.severity);
    }
}

// Waiting messages are sent before the new one, which keeps them in order for the receiver. A
// message delivered this way returns here whatever its severity; the fatal branch is reached only
// while queueing is on or nothing is bound.
void LoomComposerComponent::reportMessage(const std::string& text, int32_t severity) {
    if (!queueing_ && messageBound()) {
        sendQueue();
        control_.connector.message(text, severity);
        return;
    }
    if (severity == loom::kSeverityFatal) {
        // The forced flush brings out the earlier messages before the process ends. The fatal text
        // was never queued, so printFatalAndAbort alone handles it.
        flushMessages(true);
        loom::printFatalAndAbort(text);
    }
    queue_.push_back({text, severity});
}

void LoomComposerComponent::printfMessage(int32_t severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = loom::formatMessage(formatter_, format, args);
    va_end(args);
    reportMessage(text, severity);
}

// Without `force` this does nothing while queueing is on. With it, messages go to the bound
// behaviour and also to standard output, apart from fatal ones, which are not printed here.
void LoomComposerComponent::flushMessages(bool force) {
    if (!force && queueing_) return;
    std::vector<QueuedMessage> queued;
    queued.swap(queue_);
    for (const QueuedMessage& message : queued) {
        if (messageBound()) control_.connector.message(message.text, message.severity);
        if (force && message.severity != loom::kSeverityFatal)
            std::cout << loom::severityPrefix(message.severity) << message.text << std::endl;
    }
}

void LoomComposerComponent::flushMessagesSilently() {
    // Cleared before delivery, so a message that a handler reports meanwhile goes straight to the
    // bound behaviour instead of into the queue.
    queueing_ = 0;
    std::vector<QueuedMessage> queued;
    queued.swap(queue_);
    for (const QueuedMessage& message : queued) {
        if (messageBound()) control_.connector.message(message.text, message.severity);
    }
}

loom::v1_scheduler::SchedulerInterfaceForComponents* LoomComposerComponent::getScheduler() {
    // Only a successful lookup is remembered: after a failed one scheduler_ is still null and the
    // next call tries again.
    if (scheduler_ || !engine_) return scheduler_;
    quorix::CAInterface* found =
        loom::obtainComponentInterface(engine_->getGlobalInterface(), "scheduler",
                                       "loom.SchedulerInterfaceForComponents", 1, nullptr, nullptr);
    scheduler_ = dynamic_cast<loom::v1_scheduler::SchedulerInterfaceForComponents*>(found);
    return scheduler_;
}

quorix::CAInterface* LoomComposerComponent::getGlobalInterfaceViaSimExec() {
    loom::ComponentBase* system = engine_ ? engine_->getSystemComponent() : nullptr;
    if (!system) return nullptr;
    loom::SimExecutionControlProtocolLoomComposer simExec;
    simExec.connectTo(system->findPort("simExec"));
    auto& getGlobalInterface = simExec.connector.getGlobalInterface;
    return getGlobalInterface.isUnbound() ? nullptr : getGlobalInterface();
}

// Drops the first component of the path: "top.cpu.core" gives "cpu.core", and a name without a dot
// is returned whole.
std::string LoomComposerComponent::splitInstancePath() const {
    const size_t dot = hierarchicalName_.find('.');
    return dot == std::string::npos ? hierarchicalName_ : hierarchicalName_.substr(dot + 1);
}

// The ':' tells the child's constructor where to split. "top.cpu" with suffix "core" gives
// "top.cpu:core", which the child reads as node name "core" and hierarchical name "top.cpu.core".
std::string LoomComposerComponent::childInstanceName(const std::string& suffix) const {
    return loom::qualifiedChildName(hierarchicalName_, suffix);
}

// Null until a debug interface is set, and also when that interface offers no trace interface;
// addTraceSource then refuses the source.
loom::ComponentTrace* LoomComposerComponent::traceRegistry() {
    if (!debugInterface_) return nullptr;
    return dynamic_cast<loom::ComponentTrace*>(
        debugInterface_->findInterface("loom.ComponentTrace", 0, nullptr));
}

bool LoomComposerComponent::addTraceSource(loom::EventSourceBase* source) {
    loom::ComponentTrace* trace = source ? traceRegistry() : nullptr;
    if (!trace) return false;
    trace->adoptEventSource(source);
    return true;
}

quorix::QEDI* LoomComposerComponent::getQEDI2() {
    if (!debugInterface_) return nullptr;
    return dynamic_cast<quorix::QEDI*>(debugInterface_->findInterface("quorix.SQEDI2", 0, nullptr));
}

void LoomComposerComponent::requestSimShutdown() {
    auto& simShutdown = qediPort_.connector.simShutdown;
    if (!simShutdown.isUnbound()) simShutdown();
}

void LoomComposerComponent::requestQEDIRefresh(uint32_t value) {
    auto& qediRefresh = qediPort_.connector.qediRefresh;
    if (!qediRefresh.isUnbound()) qediRefresh(value);
}

void LoomComposerComponent::notifyExecutionMode(uint32_t value) {
    if (loom::QEDIBaseView* adapter = loom::qediBaseView(debugInterface_))
        adapter->callbackModeChange(value, 0);
}

void LoomComposerComponent::registerDebugInstance(const loom::QEDIRegisterTableEntry* table,
                                                  uint32_t entryCount,
                                                  const loom::QEDIRegisterAccessFuncs* accessRecords,
                                                  uint32_t accessRecordCount,
                                                  const loom::QEDIParameterAccess* parameterAccess,
                                                  uint32_t parameterAccessCount) {
    if (loom::QEDIBaseView* adapter = loom::qediBaseView(debugInterface_)) {
        const bool described = parameterDescriptions_ != nullptr && !parameterDescriptions_->empty();
        adapter->buildRegisterMap(table, entryCount, accessRecords, accessRecordCount, parameterAccess,
                                  parameterAccessCount, described ? parameterDescriptions_->data() : nullptr,
                                  described ? static_cast<uint32_t>(parameterDescriptions_->size()) : 0);
    }
    // The previous instance leaves first: the new one takes its name. The
    // trace sources forget it before it goes.
    loom::ComponentTrace* trace = traceRegistry();
    if (trace) trace->detachOpalInstance();
    debugInstance_.reset();
    debugInstance_ = std::make_unique<opal::r0main::OpalInstance>(
        loom::getOpalInterface(engine_), "component." + hierarchicalName_,
        opal::r0main::OpalInstance::FLAG_THROW_ON_ERROR);
    // Called for its side effect of filling scheduler_; the result is not needed here.
    getScheduler();
    copyPropertiesToDebugInstance();
    // The trace sources become event sources of the instance.
    if (trace) trace->attachOpalInstance(debugInstance_.get());
}

void LoomComposerComponent::copyPropertiesToDebugInstance() {
    using opal::r0main::OpalValue;
    // Keys made once, so that the lookups and insertions copy no texts of
    // their own; never destroyed, as a component with static storage may be
    // set up while the process ends.
    using Key = std::pair<std::string, std::string>;
    static const std::vector<Key>& kTextProperties = *new std::vector<Key>{
        {"component_name", "componentName"},
        {"component_type", "componentType"},
        {"version", "version"},
        {"description", "description"},
        {"documentation_file", "documentationFile"},
        {"loadfile_extension", "loadfileExtension"},
    };
    auto& instanceProperties = debugInstance_->properties;
    for (const auto& [from, to] : kTextProperties) {
        auto found = properties.find(from);
        if (found != properties.end()) instanceProperties[to] = OpalValue::fromString(found->second);
    }
    static const Key& kSoftware = *new Key{"executes_software", "executesSoftware"};
    // Base 0 lets the text choose its radix: "1" gives 1, "0x10" gives 16 and "010" gives 8.
    auto software = properties.find(kSoftware.first);
    // std::stoull: automatic base; no number throws std::invalid_argument,
    // too large a one std::out_of_range.
    if (software != properties.end())
        instanceProperties[kSoftware.second] = OpalValue::fromU64(std::stoull(software->second, nullptr, 0));
}

namespace loom {

// Each step accepts a null from the one before, so a missing engine, global interface or opal
// interface ends in a null result.
opal::r0main::OpalConnectionInterface* getOpalInterface(SimulationEngine* engine) {
    quorix::CAInterface* global = engine ? engine->getGlobalInterface() : nullptr;
    quorix::CAInterface* found =
        global ? global->findInterface(CAOpalInterface::kInterfaceName, 0, nullptr) : nullptr;
    auto* opalInterface = dynamic_cast<CAOpalInterface*>(found);
    return opalInterface ? opalInterface->getConnectionInterface() : nullptr;
}

}  // namespace loom

void LoomComposerComponent::setUpDebugInterface(const char* typeName,
                                                const loom::QEDIParameterAccess& parameterFunctions,
                                                const loom::OwnDebugRegisters& ownRegisters) {
    setUpDebugInterface(glr::makeDebugAdapter(typeName, this, loom::systemComponentOf(engine_)),
                        parameterFunctions, ownRegisters);
}

// Takes ownership of `made` in every case: ownedAdapter_ keeps it, or it is deleted here when it
// is not a QEDIBaseView.
void LoomComposerComponent::setUpDebugInterface(quorix::QEDI* made,
                                                const loom::QEDIParameterAccess& parameterFunctions,
                                                const loom::OwnDebugRegisters& ownRegisters) {
    loom::QEDIBaseView* adapter = loom::qediBaseView(made);
    if (!adapter) {
        delete made;
        return;
    }
    // The old adapter goes only after the new one was accepted, so a refused one leaves the
    // current debug interface in place.
    tearDownDebugInterface();
    ownedAdapter_.reset(made);
    // registerDebugInstance reaches the adapter through the component's debug interface, so this
    // has to come before that call.
    setDebugInterface(made);

    // Each list is made at its final length.
    std::vector<loom::QEDIRegisterTableEntry> registers;
    registers.reserve(ownRegisters.entries.size() + 1);
    registers.assign(ownRegisters.entries.begin(), ownRegisters.entries.end());
    // Registers take their ids in table order, so "ETFR" follows the own ones.
    adapter->setExtendedTargetFeatureRegisterId(static_cast<uint32_t>(registers.size()));
    // With three own registers "ETFR" gets id 3 and register number 1; with none, both are 0.
    registers.push_back(extendedTargetFeatureRegister(registers.empty() ? 0 : 1));
    // The own records, the "ETFR" record and an empty one after them.
    std::vector<loom::QEDIRegisterAccessFuncs> accessRecords;
    accessRecords.reserve(ownRegisters.accessRecords.size() + 2);
    accessRecords.assign(ownRegisters.accessRecords.begin(), ownRegisters.accessRecords.end());
    accessRecords.emplace_back().readString =
        loom::QEDIRegisterReadStringFunc::bind<&LoomComposerComponent::readExtendedTargetFeatures>(this);
    accessRecords.emplace_back();
    const std::size_t described = parameterDescriptions_ != nullptr ? parameterDescriptions_->size() : 0;
    // One record for each description and a default one at the end, so two descriptions make three
    // records. The described ones share the same functions and differ only in their id.
    std::vector<loom::QEDIParameterAccess> parameterAccess(described + 1);
    for (std::size_t i = 0; i < described; ++i) {
        parameterAccess[i] = parameterFunctions;
        parameterAccess[i].parameterId = (*parameterDescriptions_)[i].id;
    }
    registerDebugInstance(registers.data(), static_cast<uint32_t>(registers.size()), accessRecords.data(),
                          static_cast<uint32_t>(accessRecords.size()), parameterAccess.data(),
                          static_cast<uint32_t>(parameterAccess.size()));

    adapter->debugProtocolPort().connectTo(&qediPort_);
    // Made anew: what an earlier set-up entered has gone with its adapters.
    subtreeInterfaces_ = {{getName(), made}};
    // Has to run before the loop below, because childDebugInterface looks each child up in the map
    // that this call fills.
    collectSubtreeInterfaces();
    for (loom::ComponentBase* child : children().list()) {
        adapter->addSubcomponentInterface(childDebugInterface(*child), child->getName());
    }
    adapter->requestSubcomponentRegisters();
}

void LoomComposerComponent::tearDownDebugInterface() {
    if (!debugInterface_) return;
    // The entry points at the adapter, so it is removed before the adapter is deleted. Clearing
    // debugInterface_ afterwards makes traceRegistry and getQEDI2 return null instead of using a
    // deleted object.
    subtreeInterfaces_.erase(getName());
    ownedAdapter_.reset();
    debugInterface_ = nullptr;
}

AccessFuncResult LoomComposerComponent::readExtendedTargetFeatures(uint32_t, std::string& out, bool) {
    out = extendedTargetFeatures_;
    return 0;
}

void LoomComposerComponent::populateSubtreeQEDIMap(loom::InterfaceMap& map, const std::string& prefix) {
    // An empty map means that no set-up has filled it, so the children are asked now.
    if (subtreeInterfaces_.empty()) collectSubtreeInterfaces();
    loom::addInterfacesWithPrefix(subtreeInterfaces_, map, prefix);
}

void LoomComposerComponent::collectSubtreeInterfaces() {
    static const loom::InternedName kPopulateQEDIMap("populateQEDIMap");
    for (loom::ComponentBase* child : children().list()) {
        // lookupPort is used rather than findPort so that a child without "$control" is passed
        // over without a report.
        loom::Port* control = child->lookupPort("$control");
        if (!control) continue;
        // The probe lives for one turn of the loop and disconnects from the child's port when it
        // is destroyed.
        loom::ControlProbe<void(loom::InterfaceMap&, const std::string&)> probe(kPopulateQEDIMap, control);
        auto& populate = probe.connector;
        if (!populate.isUnbound()) populate(subtreeInterfaces_, namePrefix_);
    }
}

quorix::QEDI* LoomComposerComponent::childDebugInterface(loom::ComponentBase& child) {
    // The key follows the prefix handed out by collectSubtreeInterfaces: in a component named
    // "cpu", a child that enters itself as "core" is found under "cpu.core".
    auto own = subtreeInterfaces_.find(namePrefix_ + child.getName());
    if (own == subtreeInterfaces_.end() || !own->second) return nullptr;
    return dynamic_cast<quorix::QEDI*>(own->second->findInterface("quorix.QEDI2", 0, nullptr));
}
