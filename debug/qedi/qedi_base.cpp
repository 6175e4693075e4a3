/*
 * Sets up a component's debug interface and connects it to the simulation. The constructor binds
 * the execution callbacks, connects the execution port and registers the named interfaces that
 * findInterface later looks up. The other ports are made on first use, and until then the forwards
 * functions answer with connectors that nothing is bound to. The cache and import helpers share
 * flags that let the own memory spaces be counted once, before subcomponents add theirs. Errors
 * are kept in lastError, while warnings go out through the callbacks.
 */
#include "debug/qedi/qedi_base.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "debug/core/text_field.h"
#include "debug/qedi/qedi_exec_modes.h"
#include "debug/qedi/qedi_parameter_store.h"
#include "framework/component/component_base.h"

namespace loom {

namespace {

// Trace interfaces that plug-ins ask for by revision, with the newest one
// this model offers; a request above it is answered with a hint to update.
struct TraceInterfaceRevision {
    const char* name;
    uint32_t available;
};

constexpr TraceInterfaceRevision kTraceInterfaceRevisions[] = {
    {"SystemTraceInterface1", 0},
    {"ComponentTraceInterface1", 2},
};

// Prints only for a listed name asked above its revision: "ComponentTraceInterface1" at 3 is
// reported, at 2 it is not. Unlisted names stay silent.
void reportNewerTraceRevisionRequested(const char* name, uint32_t minRevision) {
    for (const TraceInterfaceRevision& known : kTraceInterfaceRevisions) {
        if (std::strcmp(name, known.name) != 0 || minRevision <= known.available) continue;
        std::fprintf(stderr,
                     "Error: Newer revision '%u' of interface '%s' requested than available (%u).\n"
                     "You need a newer release of the model to work with this trace plugin.\n",
                     minRevision, known.name, known.available);
    }
}

// `prefix` followed by the formatted text, cut to fit a text field.
__attribute__((format(printf, 2, 0))) std::string formatPrefixedText(const char* prefix, const char* format,
                                                                     va_list arguments) {
    char text[quorix::kTextFieldSize];
    const int prefixLength = std::snprintf(text, sizeof text, "%s", prefix);
    // The prefix must be shorter than the field, or the unsigned subtraction wraps. "Error in
    // QEDI: " takes 15 characters, so the text and its terminator share the field size less 15.
    std::vsnprintf(text + prefixLength, sizeof text - static_cast<std::size_t>(prefixLength), format,
                   arguments);
    return text;
}

}  // namespace

// The registry gets the text of the member, not of the parameter, which may be gone after
// construction. This relies on instanceName being declared before interfaces.
QEDIBase::QEDIBase(const std::string& name, ComponentBase* systemComponent)
    : instanceName(name), interfaces(instanceName.c_str()) {
    targetFeatures.pcRegisterId = 0xFFFFFFFFu;
    targetFeatures.extendedTargetFeatureRegisterId = 0xFFFFFFFFu;

    callbacks.setOwner(this);
    copyToField1024(targetFeatures.featureName, "QEDI");
    copyToField1024(targetFeatures.featureVersion, "1.0");
    // Both counts come from the name tables, so adding a name there adjusts them.
    targetFeatures.resetLevelCount = static_cast<uint32_t>(std::size(kResetLevelNames));
    targetFeatures.execModeCount = static_cast<uint32_t>(std::size(kExecModeNames));

    auto& exec = execControlPort.connector;
    // Bound before the port is connected below, so a call arriving during the connection already
    // finds its target.
    bindBehaviour<&QEDIBase::callbackModeChangeRun>(exec.callbackModeChangeRun, this);
    bindBehaviour<&QEDIBase::callbackModeChangeStop>(exec.callbackModeChangeStop, this);
    bindBehaviour<&QEDIBase::callbackReset>(exec.callbackReset, this);
    bindBehaviour<&QEDIBase::callbackKillInterface>(exec.callbackKillInterface, this);
    bindBehaviour<&QEDIBase::callbackMessage>(exec.callbackMessage, this);

    connectExecutionPorts(systemComponent);

    trace.setDebugInterface(this);

    // In ascending name order, so that each goes at the end of the registry.
    interfaces.registerInterface("ComponentTraceInterface1", 2, &trace);
    // The same trace object under a second name, here with revision 0 instead of 2.
    interfaces.registerInterface("loom.ComponentTrace", 0, &trace);
    interfaces.registerInterface("quorix.CAInterface", 0, this);
    interfaces.registerInterface("quorix.CAInterfaceRegistry", 0, &interfaces);
    interfaces.registerInterface("quorix.QEDI2", 0, this);
    interfaces.registerInterface("quorix.SQEDI2", 0, &sqedi);
}

QEDIBase::~QEDIBase() {
    // Ends the store while the other members still exist; left to member order, it would outlive
    // those declared after it, such as trace and interfaces.
    parameterStore.reset();
}

quorix::CAInterface* QEDIBase::findInterface(const char* name, uint32_t minRevision, uint32_t* revision) {
    if (name == nullptr) return nullptr;
    if (quorix::CAInterface* found = interfaces.findInterface(name, minRevision, revision)) return found;
    reportNewerTraceRevisionRequested(name, minRevision);
    return nullptr;
}

QEDIProtocol& QEDIBase::debugProtocolPort() {
    // The callbacks are bound only on creation, so later calls return the same port unchanged.
    if (!qediPort) {
        qediPort = std::make_unique<QEDIProtocol>();
        bindBehaviour<&QEDIBase::simShutdown>(qediPort->connector.simShutdown, this);
        bindBehaviour<&QEDIBase::qediRefresh>(qediPort->connector.qediRefresh, this);
    }
    return *qediPort;
}

UserQEDIImplementationProtocol& QEDIBase::userImplementationPort() {
    if (!userImplPort) userImplPort = std::make_unique<UserQEDIImplementationProtocol>();
    return *userImplPort;
}

// Never connected, so each of its connectors stays unbound; it outlives
// every interface.
QEDIProtocol::Connectors& QEDIBase::debugForwards() {
    static QEDIProtocol* const unbound = new QEDIProtocol;
    // Fetch this anew for each use: a reference taken before the port exists keeps pointing at the
    // unbound connectors.
    return (qediPort ? *qediPort : *unbound).connector;
}

UserQEDIImplementationProtocol::Connectors& QEDIBase::userForwards() {
    static UserQEDIImplementationProtocol* const unbound = new UserQEDIImplementationProtocol;
    return (userImplPort ? *userImplPort : *unbound).connector;
}

void QEDIBase::connectExecutionPorts(ComponentBase* systemComponent) {
    // Kept even when null, because simulationControlPort reads it later.
    systemComponent_ = systemComponent;
    if (systemComponent == nullptr) return;
    execControlPort.connectTo(systemComponent->findPort("qediExec"));
}

SimExecutionControlProtocolLoomComposer& QEDIBase::simulationControlPort() {
    if (!simControlPort) {
        simControlPort = std::make_unique<SimExecutionControlProtocolLoomComposer>();
        // Connecting is tried only at creation, so the system component must be set before the
        // first call.
        if (systemComponent_ != nullptr) simControlPort->connectTo(systemComponent_->findPort("simExec"));
    }
    return *simControlPort;
}

void QEDIBase::addSubcomponentInterface(quorix::QEDI* child, const std::string& childName) {
    // Child "l2" of "cpu" is stored as "cpu.l2"; a repeated name replaces the earlier pointer,
    // which is not owned here.
    if (child != nullptr) subcomponentInterfaces[instanceName + "." + childName] = child;
}

bool QEDIBase::isProxyingOK() {
    auto& getProxyingOK = execControlPort.connector.getProxyingOK;
    return !getProxyingOK.isUnbound() && getProxyingOK();
}

void QEDIBase::refreshCaches() {
    // The import comes first and may already do the count, which makes the last call below a
    // no-op.
    runRequestedImport();
    pcRegisterIndex = -1;
    cachedCycleCount = -2;
    cachedProgramCounter = -1;
    countOwnMemorySpacesOnce();
}

void QEDIBase::runRequestedImport() {
    if (!subcomponentImportRequested || subcomponentRegistersImported) return;
    // The import adds the subcomponents' spaces to the count of the own ones.
    countOwnMemorySpacesOnce();
    importSubcomponentMaps();
}

void QEDIBase::countOwnMemorySpacesOnce() {
    // A second assignment would overwrite the total with the own spaces alone and lose the
    // imported ones.
    if (featureCountsDone) return;
    targetFeatures.memorySpaceCount = static_cast<uint32_t>(memorySpaces.size());
    featureCountsDone = true;
}

void QEDIBase::reportError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The text is complete before lastError changes, so an argument may point into the old
    // message.
    lastError = formatPrefixedText("Error in QEDI: ", format, arguments);
    va_end(arguments);
}

void QEDIBase::reportWarning(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = formatPrefixedText("Warning: ", format, arguments);
    va_end(arguments);
    callbacks.message(text.c_str());
}

}  // namespace loom
