// The base of every generated component: the published control port
// "$control" (through which the parent drives the component and its messages
// leave), a fan-out control port bound to the children's "$control", a queue
// that holds messages until the tree is bound, the parameter values and
// static properties, the debug-interface protocol port, the cached scheduler
// and the checks of the domain properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_tables.h"
#include "framework/checkpoint/serialization_interface.h"
#include "framework/component/component_with_ports.h"
#include "framework/component/fan_out_port.h"
#include "framework/component/mt_domains_result.h"
#include "framework/protocol/execution_ports.h"
#include "framework/protocol/loom_control_protocol.h"

namespace glr {
class GlrPrintfHelper;
}
namespace opal {
namespace r0main {
class OpalInstance;
}
}  // namespace opal
namespace quorix {
class QEDI;
}

namespace loom {
class ComponentTrace;
struct ComponentNames;
class EventSourceBase;
class SimulationEngine;
namespace v1_scheduler {
class SchedulerInterfaceForComponents;
}

// A component's own debug registers, registered before "ETFR": the table
// entries and, in the same order, the accessor record of each entry that
// asks for one.
struct OwnDebugRegisters {
    std::vector<QEDIRegisterTableEntry> entries;
    std::vector<QEDIRegisterAccessFuncs> accessRecords;
};

// One static property of a component type. A length of 0 means the value
// is NUL-terminated text, else the number of value bytes. A table ends with
// a null key.
struct StaticProperty {
    const char* key;
    const void* value;
    uint64_t length;
};

}  // namespace loom

class LoomComposerComponent : public loom::ComponentWithPorts, public cp::Serializable {
public:
    struct QueuedMessage {
        std::string text;
        int32_t severity;
    };

    // `qualifiedName` is "parent path:own name" (a null text counts as
    // empty); `properties` may be null.
    LoomComposerComponent(const char* qualifiedName, loom::SimulationEngine* engine,
                          const loom::Params& parameters, const loom::StaticProperty* properties);
    ~LoomComposerComponent() override;

    std::string getHierarchicalName() const override { return hierarchicalName_; }
    // Binds the fan-out port to the child's "$control".
    void connectControlPort(loom::ComponentBase* child) override;
    void disconnectControlPort(loom::ComponentBase* child) override;
    // Asks the children, through the fan-out port, to add their interfaces
    // under this component's name and "." (replacing the incoming prefix).
    void collectQEDI(loom::InterfaceMap& map, const std::string& prefix) override;
    // Components with state override it; this one reports an error.
    void serialize(const char* name, cp::SerializationInterface* serializer) override;

    // Delivers the message through "message" when queueing is off and that
    // behaviour is bound (sending the queue first); otherwise queues it, or,
    // when fatal, prints the queue and the message and aborts.
    void reportMessage(const std::string& text, int32_t severity);
    void printfMessage(int32_t severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Sends the queue through "message" where bound and empties it; does
    // nothing while queueing is on unless forced. Forced, every message is
    // also printed with its severity prefix.
    void flushMessages(bool force);
    // Ends queueing and sends the queue through "message" where bound; prints nothing.
    void flushMessagesSilently();

    // Checks "mtdomains_tool_config" and "mtdomains": reports every problem in
    // one error message and marks errors seen.
    void parseMTDomains(loom::MTDomainsResult& result);

    // The scheduler of the "scheduler" component in the component registry,
    // cached once found; null (and tried again later) when the chain fails.
    loom::v1_scheduler::SchedulerInterfaceForComponents* getScheduler();
    // The global interface as the simulation's system component reports it
    // through its "simExec" port; null without one.
    quorix::CAInterface* getGlobalInterfaceViaSimExec();

    // The hierarchical name without its first dotted segment.
    std::string splitInstancePath() const;
    // The hierarchical name, ":" and the suffix: the name to give a child.
    std::string childInstanceName(const std::string& suffix) const;

    // Hands the source to the debug adapter's trace registry
    // ("loom.ComponentTrace"), which then owns it; false, and the caller
    // keeps the source, when there is no adapter or registry.
    bool addTraceSource(loom::EventSourceBase* source);
    // The debug adapter's "quorix.SQEDI2" interface, or null.
    quorix::QEDI* getQEDI2();
    void requestSimShutdown();
    void requestQEDIRefresh(uint32_t value);
    // Tells the debug adapter (and through it the debuggers) of the
    // execution mode `value`, every time; nothing without an adapter.
    void notifyExecutionMode(uint32_t value);

    // Hands the register table with its accessor records, the parameter
    // accessors (terminating record included) and the component's parameter
    // descriptions to the debug adapter (when there is one), which builds its
    // register map from them once; then replaces the debug-and-trace instance
    // with a new one, "component." and the hierarchical name, connected
    // through the engine's "loom.CAOpalInterface" (unconnected without), and
    // copies the static properties into it and publishes the trace sources
    // of the adapter's trace registry there as event sources. A failed
    // registration, and an "executes_software" that is no number, throw to
    // the caller.
    void registerDebugInstance(const loom::QEDIRegisterTableEntry* table, uint32_t entryCount,
                               const loom::QEDIRegisterAccessFuncs* accessRecords, uint32_t accessRecordCount,
                               const loom::QEDIParameterAccess* parameterAccess,
                               uint32_t parameterAccessCount);

    // The debug set-up of a generated type, run by its "configure" once the
    // children are configured: makes the adapter of `typeName` (with the
    // simulation's system component) and sets it up as below. Nothing when
    // no adapter is made.
    void setUpDebugInterface(const char* typeName, const loom::QEDIParameterAccess& parameterFunctions,
                             const loom::OwnDebugRegisters& ownRegisters = {});
    // Takes over `adapter` (nothing for null) as the debug interface and
    // registers the component's own registers, then the "ETFR" register
    // (number 1 after own registers, else 0; its register id, the count of
    // own registers, named in the target features), and one record per parameter
    // description, bound to `parameterFunctions`; connects the debug protocol
    // port; makes the own map of debug interfaces anew: the adapter under the
    // instance name, with what the children report; hands the adapter the
    // "quorix.QEDI2" interfaces of the direct children and asks it to import
    // their registers.
    void setUpDebugInterface(quorix::QEDI* adapter, const loom::QEDIParameterAccess& parameterFunctions,
                             const loom::OwnDebugRegisters& ownRegisters = {});
    // Deletes the adapter of the set-up (a component destroyed without it
    // deletes it too) and clears the pointer; nothing without one.
    void tearDownDebugInterface();

    // The component's debug adapter; one set here is not owned.
    void setDebugInterface(quorix::CAInterface* adapter) { debugInterface_ = adapter; }
    quorix::CAInterface* debugInterface() const { return debugInterface_; }

    const loom::Params& parameters() const { return parameters_; }
    const loom::Params& staticProperties() const { return properties; }
    const std::string& namePrefix() const { return namePrefix_; }
    const std::vector<QueuedMessage>& queuedMessages() const { return queue_; }
    bool isQueueing() const { return queueing_ != 0; }
    bool errorsSeen() const { return errorsSeen_ != 0; }
    loom::SimulationEngine* simulationEngine() const { return engine_; }
    loom::LOOMControlProtocol& controlPort() { return control_; }
    // Made, and bound from "$control", on the first call.
    loom::LOOMControlProtocol& fanOutPort() { return fanOut_.get(control_); }
    loom::QEDIProtocol& debugProtocolPort() { return qediPort_; }
    // Null until registerDebugInstance.
    opal::r0main::OpalInstance* debugInstance() const { return debugInstance_.get(); }

protected:
    // "populateQEDIMap" of the generated layout: fills the own map of debug
    // interfaces from the children while it is empty, then copies it into
    // `map` with `prefix` in front of every key, keeping the keys `map` has.
    void populateSubtreeQEDIMap(loom::InterfaceMap& map, const std::string& prefix);

    loom::SimulationEngine* engine_;
    quorix::CAInterface* debugInterface_ = nullptr;
    // The own map of debug interfaces: the adapter under the instance name,
    // what the children report under the name prefix.
    loom::InterfaceMap subtreeInterfaces_;
    loom::Params parameters_;
    loom::QEDIProtocol qediPort_;
    // The adapter of the set-up; destroyed before the port it is connected to.
    std::unique_ptr<quorix::QEDI> ownedAdapter_;
    // Nothing in this system adds extended target features.
    std::string extendedTargetFeatures_;
    // Kept by generated behaviour implementations.
    loom::TextMap nameValues_;
    std::unique_ptr<opal::r0main::OpalInstance> debugInstance_;
    std::string namePrefix_;
    loom::v1_scheduler::SchedulerInterfaceForComponents* scheduler_ = nullptr;
    // The records of the parameters the debug interface describes, in its
    // order: a type's list, shared by its instances and kept for the life of
    // the process; null for none.
    const std::vector<quorix::QEDIParameterInfo_t>* parameterDescriptions_ = nullptr;
    std::string hierarchicalName_;
    std::string returnedText_;
    loom::LOOMControlProtocol control_;
    loom::FanOutPort fanOut_;
    std::vector<QueuedMessage> queue_;
    uint8_t queueing_ = 1;
    uint8_t errorsSeen_ = 0;
    std::unique_ptr<glr::GlrPrintfHelper> formatter_;

private:
    // The names split once from the qualified name.
    LoomComposerComponent(loom::ComponentNames names, loom::SimulationEngine* engine,
                          const loom::Params& parameters, const loom::StaticProperty* properties);
    // The debug adapter's trace registry ("loom.ComponentTrace"), or null.
    loom::ComponentTrace* traceRegistry();
    // The read accessor of the "ETFR" register.
    AccessFuncResult readExtendedTargetFeatures(uint32_t registerNumber, std::string& out,
                                                bool doSideEffects);
    // Has each child report to its "populateQEDIMap" into the own map under
    // the name prefix (a key the map holds keeps its entry).
    void collectSubtreeInterfaces();
    // The "quorix.QEDI2" interface that `child` reported for itself, or null.
    quorix::QEDI* childDebugInterface(loom::ComponentBase& child);
    // Registration step 5: the static properties the instance reports.
    void copyPropertiesToDebugInstance();
    // Sends every queued message through "message" while it stays bound.
    void sendQueue();
    bool messageBound();
};
