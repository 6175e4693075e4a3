#include "framework/component/loom_composer_component.h"

#include <cstdarg>
#include <iostream>

#include "debug/core/qedi_base_view.h"
#include "framework/component/component_names.h"
#include "framework/component/message_severity.h"
#include "framework/sched/component_interface_lookup.h"
#include "framework/sched/scheduler_interface.h"
#include "framework/sched/simulation_engine.h"
#include "framework/trace/component_trace.h"
#include "runtime/format_buffer.h"

namespace {

const char* orEmpty(const char* text) {
    return text ? text : "";
}

std::string propertyValue(const loom::StaticProperty& entry) {
    const char* value = static_cast<const char*>(entry.value);
    if (!value) return {};
    return entry.length == 0 ? std::string(value) : std::string(value, entry.length);
}

}  // namespace

LoomComposerComponent::LoomComposerComponent(const char* qualifiedName, loom::SimulationEngine* engine,
                                             const loom::Params& parameters,
                                             const loom::StaticProperty* staticProperties)
    : loom::ComponentWithPorts(loom::splitQualifiedName(orEmpty(qualifiedName)).nodeName),
      engine_(engine),
      parameters_(parameters),
      namePrefix_(getName() + "."),
      hierarchicalName_(loom::splitQualifiedName(orEmpty(qualifiedName)).hierarchicalName),
      formatter_(std::make_unique<glr::GlrPrintfHelper>()) {
    control_.connector.populateQEDIMap.setLocalOnly(true);
    control_.connectTo(&fanOut_);
    publishSlavePort("$control", &control_);
    for (const loom::StaticProperty* entry = staticProperties; entry && entry->key; ++entry)
        properties[entry->key] = propertyValue(*entry);
}

LoomComposerComponent::~LoomComposerComponent() = default;

void LoomComposerComponent::connectControlPort(loom::ComponentBase* child) {
    if (child) fanOut_.connectTo(child->findPort("$control"));
}

void LoomComposerComponent::disconnectControlPort(loom::ComponentBase* child) {
    if (child) fanOut_.disconnectFrom(child->findPort("$control"));
}

void LoomComposerComponent::collectQEDI(loom::InterfaceMap& map, const std::string& prefix) {
    auto& populate = fanOut_.connector.populateQEDIMap;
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
    queued.swap(queue_);
    for (const QueuedMessage& message : queued) {
        if (!messageBound()) break;
        control_.connector.message(message.text, message.severity);
    }
}

void LoomComposerComponent::reportMessage(const std::string& text, int32_t severity) {
    if (!queueing_ && messageBound()) {
        sendQueue();
        control_.connector.message(text, severity);
        return;
    }
    if (severity == loom::kSeverityFatal) {
        flushMessages(true);
        loom::printFatalAndAbort(text);
    }
    queue_.push_back({text, severity});
}

void LoomComposerComponent::printfMessage(int32_t severity, const char* format, ...) {
    formatter_->clear();
    va_list args;
    va_start(args, format);
    const std::string text = formatter_->appendFormatted(format, args);
    va_end(args);
    reportMessage(text, severity);
}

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
    queueing_ = 0;
    std::vector<QueuedMessage> queued;
    queued.swap(queue_);
    for (const QueuedMessage& message : queued) {
        if (messageBound()) control_.connector.message(message.text, message.severity);
    }
}

loom::v1_scheduler::SchedulerInterfaceForComponents* LoomComposerComponent::getScheduler() {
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

std::string LoomComposerComponent::splitInstancePath() const {
    const size_t dot = hierarchicalName_.find('.');
    return dot == std::string::npos ? hierarchicalName_ : hierarchicalName_.substr(dot + 1);
}

std::string LoomComposerComponent::childInstanceName(const std::string& suffix) const {
    return hierarchicalName_ + ":" + suffix;
}

bool LoomComposerComponent::addTraceSource(loom::EventSourceBase* source) {
    if (!source || !debugInterface_) return false;
    auto* trace = dynamic_cast<loom::ComponentTrace*>(
        debugInterface_->findInterface("loom.ComponentTrace", 0, nullptr));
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
