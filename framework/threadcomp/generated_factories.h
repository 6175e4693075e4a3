// Written by hand, not generated: the factories of the scheduler and
// clocking types that follow the generated layout. Each call makes a new
// factory that the caller releases; its metadata (the type record, then the
// children's entries under "<child>.") is built on first use.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "debug/core/basic_component_factory.h"
#include "debug/core/qedi_target_records.h"
#include "framework/generated/generated_type_info.h"

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

class Component__SchedulerThread;
class Component__SchedulerThreadEvent;
class Component__ClockTimerThread;
class Component__ClockTimerThread64;

// One child of a generated type, and the factory maker of its type.
struct GeneratedChild {
    const char* name;
    loom::ComponentFactory* (*makeFactory)();
};

template <class T>
class GeneratedComponentFactory : public loom::BasicComponentFactory {
public:
    uint32_t getNumberOfEntries() override;
    const loom::ComponentInstanceInfo* getEntry(uint32_t index) override;
    const loom::ComponentInstanceInfo* findEntry(const std::string& instancePath) override;
    loom::ComponentBase* instantiate(const std::string& name, loom::SimulationEngine* engine,
                                     const loom::Params& params) override;

    // The type record: name, version, description, category, no parameters.
    static const quorix::QEDITargetInfo_t& typeRecord();
    static const std::vector<GeneratedChild>& children();

private:
    void ensureBuilt();
    bool built_ = false;
};

using SchedulerThread_ComponentFactoryClass = GeneratedComponentFactory<Component__SchedulerThread>;
using SchedulerThreadEvent_ComponentFactoryClass = GeneratedComponentFactory<Component__SchedulerThreadEvent>;
using ClockTimerThread_ComponentFactoryClass = GeneratedComponentFactory<Component__ClockTimerThread>;
using ClockTimerThread64_ComponentFactoryClass = GeneratedComponentFactory<Component__ClockTimerThread64>;

loom::ComponentFactory* new_SchedulerThread_ComponentFactory();
loom::ComponentFactory* new_SchedulerThreadEvent_ComponentFactory();
loom::ComponentFactory* new_ClockTimerThread_ComponentFactory();
loom::ComponentFactory* new_ClockTimerThread64_ComponentFactory();

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
