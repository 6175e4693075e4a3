#include "framework/threadcomp/generated_factories.h"

#include "framework/clock/clock_factories.h"
#include "framework/threadcomp/clock_timer_thread.h"
#include "framework/threadcomp/scheduler_thread.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

template <class T>
const quorix::QEDITargetInfo_t& GeneratedComponentFactory<T>::typeRecord() {
    static const quorix::QEDITargetInfo_t record(T::kType.typeName, loom::kGeneratedTypeVersion,
                                                 T::kType.description, T::kType.category, 0);
    return record;
}

template <class T>
void GeneratedComponentFactory<T>::ensureBuilt() {
    if (built_) return;
    built_ = true;
    loom::ComponentInstanceInfo own;
    own.targetInfo = &typeRecord();
    addInstanceInfo(own, "");
    for (const GeneratedChild& child : children()) {
        loom::ComponentFactory* factory = child.makeFactory();
        addSubcomponentInstances(*factory, child.name, true);
        factory->release();
    }
}

template <class T>
uint32_t GeneratedComponentFactory<T>::getNumberOfEntries() {
    ensureBuilt();
    return BasicComponentFactory::getNumberOfEntries();
}

template <class T>
const loom::ComponentInstanceInfo* GeneratedComponentFactory<T>::getEntry(uint32_t index) {
    ensureBuilt();
    return BasicComponentFactory::getEntry(index);
}

template <class T>
const loom::ComponentInstanceInfo* GeneratedComponentFactory<T>::findEntry(const std::string& instancePath) {
    ensureBuilt();
    return BasicComponentFactory::findEntry(instancePath);
}

template <class T>
loom::ComponentBase* GeneratedComponentFactory<T>::instantiate(const std::string& name,
                                                               loom::SimulationEngine* engine,
                                                               const loom::Params& params) {
    ensureBuilt();
    return new T(name.c_str(), engine, params);
}

namespace {

const std::vector<GeneratedChild>& noChildren() {
    static const std::vector<GeneratedChild> none;
    return none;
}

}  // namespace

template <>
const std::vector<GeneratedChild>& GeneratedComponentFactory<Component__SchedulerThread>::children() {
    return noChildren();
}

template <>
const std::vector<GeneratedChild>& GeneratedComponentFactory<Component__SchedulerThreadEvent>::children() {
    return noChildren();
}

template <>
const std::vector<GeneratedChild>& GeneratedComponentFactory<Component__ClockTimerThread64>::children() {
    static const std::vector<GeneratedChild> kChildren = {
        {"timer", &loom::createClockTimer64Factory},
        {"thread", &new_SchedulerThread_ComponentFactory},
        {"thread_event", &new_SchedulerThreadEvent_ComponentFactory},
    };
    return kChildren;
}

template <>
const std::vector<GeneratedChild>& GeneratedComponentFactory<Component__ClockTimerThread>::children() {
    static const std::vector<GeneratedChild> kChildren = {
        {"timer", &new_ClockTimerThread64_ComponentFactory}};
    return kChildren;
}

template class GeneratedComponentFactory<Component__SchedulerThread>;
template class GeneratedComponentFactory<Component__SchedulerThreadEvent>;
template class GeneratedComponentFactory<Component__ClockTimerThread>;
template class GeneratedComponentFactory<Component__ClockTimerThread64>;

loom::ComponentFactory* new_SchedulerThread_ComponentFactory() {
    return new SchedulerThread_ComponentFactoryClass;
}

loom::ComponentFactory* new_SchedulerThreadEvent_ComponentFactory() {
    return new SchedulerThreadEvent_ComponentFactoryClass;
}

loom::ComponentFactory* new_ClockTimerThread_ComponentFactory() {
    return new ClockTimerThread_ComponentFactoryClass;
}

loom::ComponentFactory* new_ClockTimerThread64_ComponentFactory() {
    return new ClockTimerThread64_ComponentFactoryClass;
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
