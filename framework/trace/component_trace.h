// The trace registry of one component: lists its trace sources (visible and
// hidden), sorted by name, and answers the component's type and version.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "debug/core/qedi.h"
#include "debug/core/qedi_target_records.h"
#include "framework/trace/trace_interfaces.h"

namespace opal {
namespace r0main {
class OpalInstance;
}
}  // namespace opal

namespace loom {

class EventSourceBase;

class ComponentTrace : public QTX::v1::ComponentTraceInterface {
public:
    // Without a debug interface: the target information stays empty.
    ComponentTrace();
    // With the type name and version given (each may be null: empty).
    ComponentTrace(const char* typeName, const char* version);
    ~ComponentTrace() override;
    ComponentTrace(const ComponentTrace&) = delete;
    ComponentTrace& operator=(const ComponentTrace&) = delete;

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override;
    uint32_t getNumberOfTraceSources() override;
    // Null for a position outside the list.
    QTX::v1::TraceSource* getTraceSource(int32_t position) override;
    QTX::v1::TraceSource* getTraceSourceByName(const char* name) override;
    void* reservedOperation() override;
    const char* getTargetName() override;
    const char* getTargetVersion() override;

    void addEventSource(EventSourceBase* source);
    // As addEventSource; the registry deletes the source with itself.
    void adoptEventSource(EventSourceBase* source);
    void addHiddenEventSource(EventSourceBase* source);
    void adoptHiddenEventSource(EventSourceBase* source);
    // Takes the source out of the visible list, dropping its consumers.
    void removeEventSource(EventSourceBase* source);
    uint32_t getNumberOfHiddenTraceSources();
    // Null for a position outside the list.
    EventSourceBase* getHiddenTraceSource(int32_t position);
    // Position of the visible source of that name, or -1.
    int32_t getTraceSourceIndex(const char* name);
    // 1 when the target information is valid; else 0 or the failing status.
    uint32_t fetchTargetInfo();
    // The owning component's debug interface (not owned, may be null): asked
    // for target information and for interfaces this registry does not have.
    void setDebugInterface(quorix::QEDI* debugInterface) { debugInterface_ = debugInterface; }
    // Reads GLINTRUN_SHOW_HIDDEN_TRACE_SOURCES again.
    void refreshShowHidden();

    // Publishes the sources in the component's debug-and-trace instance:
    // the visible ones, then the hidden ones not attached yet; sources
    // registered later are published as they come. Nothing for null or
    // when the registry has an instance already.
    void attachOpalInstance(opal::r0main::OpalInstance* instance);
    // Forgets the instance, here and in every source attached to it, before
    // the instance goes.
    void detachOpalInstance();

private:
    using SourceList = std::vector<EventSourceBase*>;

    void sortWhenNeeded();
    static EventSourceBase* at(const SourceList& list, int32_t position);
    // First source whose name is not below `name`, when its name equals it.
    static SourceList::const_iterator findByName(const SourceList& list, const char* name);

    quorix::QEDI* debugInterface_ = nullptr;
    // Made on first use: most registries never answer a target name.
    quorix::QEDITargetInfo_t& targetInfo();

    std::unique_ptr<quorix::QEDITargetInfo_t> targetInfo_;
    uint8_t targetInfoValid_ = 0;
    SourceList visible_;
    SourceList hidden_;
    SourceList owned_;
    uint8_t visibleSorted_ = 0;
    uint8_t hiddenSorted_ = 0;
    uint8_t showHidden_ = 0;
    opal::r0main::OpalInstance* opalInstance_ = nullptr;
};

}  // namespace loom
