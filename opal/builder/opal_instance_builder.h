#pragma once
// The instance builder: the one object through which a component describes
// what its Opal instance offers. It creates the service add-ons on first use,
// attached to the instance, feeds the resource add-on with groups, registers,
// fields and parameters, declares register read and update events and routes
// register breakpoints to their emitters. The instance owns it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "opal/breakpoint/opal_breakpoint_info.h"
#include "opal/breakpoint/opal_instance_breakpoint.h"
#include "opal/builder/opal_register_access_emitter.h"
#include "opal/builder/opal_register_event_info.h"
#include "opal/builder/opal_register_handle.h"
#include "opal/control/opal_instance_checkpoint.h"
#include "opal/control/opal_instance_debuggable_state.h"
#include "opal/control/opal_instance_per_instance_execution.h"
#include "opal/control/opal_instance_semihosting.h"
#include "opal/control/opal_instance_step.h"
#include "opal/core/opal_error_code.h"
#include "opal/data/opal_instance_disassembler.h"
#include "opal/data/opal_instance_image.h"
#include "opal/data/opal_instance_image_callback.h"
#include "opal/data/opal_instance_memory.h"
#include "opal/data/opal_instance_table.h"
#include "opal/events/opal_instance_event.h"
#include "opal/instance/opal_instance.h"
#include "opal/instance/opal_instance_builder_base.h"
#include "opal/services/opal_instance_resource.h"

namespace opal {
namespace r0main {

// Used on the thread that builds the component; the breakpoint handlers run
// on the thread that delivers the instance's requests. No lock.
class OpalInstanceBuilder : public OpalInstanceBuilderBase {
public:
    static constexpr uint64_t kNone = ~uint64_t{0};

    // Creates the event add-on at once, attached to the instance (which then
    // looks its event buffers up there).
    explicit OpalInstanceBuilder(OpalInstance* instance);
    // Forgets the emitters and the pending register events (no event source
    // is made of them), then destroys the add-ons in reverse slot order.
    ~OpalInstanceBuilder() override;
    OpalInstanceBuilder(const OpalInstanceBuilder&) = delete;
    OpalInstanceBuilder& operator=(const OpalInstanceBuilder&) = delete;

    // Each add-on is created on first use, attached to the instance; a
    // constructor's failure leaves the slot empty.
    OpalInstanceResource* getInstanceResource();
    OpalInstanceEvent* getInstanceEvent();
    // Bound to the event add-on, with this builder's register-breakpoint
    // routing as its set and delete delegates.
    OpalInstanceBreakpoint* getInstanceBreakpoint();
    OpalInstanceMemory* getInstanceMemory();
    OpalInstanceImage* getInstanceImage();
    OpalInstanceImage_Callback* getInstanceImageCallback();
    OpalInstanceStep* getInstanceStep();
    OpalInstancePerInstanceExecution* getInstancePerInstanceExecution();
    OpalInstanceTable* getInstanceTable();
    OpalInstanceDisassembler* getInstanceDisassembler();
    OpalInstanceDebuggableState* getInstanceDebuggableState();
    // With the event add-on, created first when there is none: the
    // semihosting sources are registered at once.
    OpalInstanceSemihosting* getInstanceSemihosting();
    OpalInstanceCheckpoint* getInstanceCheckpoint();

    // The delegates of every resource added from now on; resources added
    // before keep theirs.
    void setDefaultReadDelegate(void* object, ResourceReadDelegate::Function function);
    void setDefaultWriteDelegate(void* object, ResourceWriteDelegate::Function function);

    // Makes the named group current, creating it when it is new; every
    // resource belongs to the group current when it is added.
    void beginResourceGroup(const std::string& name, const std::string& description,
                            uint64_t subRscIdStart = kNone, const std::string& cname = std::string());
    // The add operations throw OpalInternalError before any group was begun.
    // The returned descriptions keep their addresses for the builder's life.
    ResourceEntry* addParameter(const std::string& name, uint64_t bitWidth, const std::string& description);
    ResourceEntry* addStringParameter(const std::string& name, const std::string& description);
    // addressOffset and canonicalRn: kNone leaves them absent.
    RegisterHandle addRegister(const std::string& name, uint64_t bitWidth, const std::string& description,
                               uint64_t addressOffset = kNone, uint64_t canonicalRn = kNone);
    RegisterHandle addStringRegister(const std::string& name, const std::string& description);
    RegisterHandle addNoValueRegister(const std::string& name, const std::string& description,
                                      const std::string& format);
    // Sets the tag to true on a resource this builder added.
    void setTag(uint64_t rscId, const std::string& tag);

    // The instance properties "memory.canonicalMsnScheme" and
    // "register.canonicalRnScheme", replaced by a later call.
    void setMemoryCanonicalMsnScheme(const std::string& scheme);
    void setRegisterCanonicalRnScheme(const std::string& scheme);

    // Register events (opal_register_events.cpp). A declaration of a name
    // already pending is reopened, so registers added in several stretches
    // join one event.
    RegisterEventInfo* getRegisterReadEvent(const std::string& name);
    RegisterEventInfo* getRegisterUpdateEvent(const std::string& name);
    // Makes the declaration current: registers added from now on join it.
    // The description replaces the declaration's when it is not empty.
    RegisterEventInfo* beginRegisterReadEvent(const std::string& name, const std::string& description) {
        return openRegisterEvent(name, true, description);
    }
    RegisterEventInfo* beginRegisterUpdateEvent(const std::string& name, const std::string& description) {
        return openRegisterEvent(name, false, description);
    }
    // The same, with the emitter creating the source's streams and holding
    // its register breakpoints; the emitter is bound to the instance and its
    // event and breakpoint add-ons. The component keeps it alive as long as
    // the instance.
    RegisterEventInfo* beginRegisterReadEvent(const std::string& name, RegisterAccessEmitter* emitter) {
        return openRegisterEvent(name, true, emitter);
    }
    RegisterEventInfo* beginRegisterUpdateEvent(const std::string& name, RegisterAccessEmitter* emitter) {
        return openRegisterEvent(name, false, emitter);
    }
    // Registers added after the end join no event; the declaration stays
    // pending.
    void endRegisterReadEvent() { currentReadEvent_ = nullptr; }
    void endRegisterUpdateEvent() { currentUpdateEvent_ = nullptr; }
    void addRegisterToCurrentEvents(uint64_t rscId);
    // Each pending declaration of the kind becomes an event source of the
    // event add-on, in declaration order. A failure leaves the failing
    // declaration and those after it pending; the ones before stay sources.
    void finalizeRegisterReadEvents();
    void finalizeRegisterUpdateEvents();
    // One declaration; answers its evSrcId.
    uint64_t finalizeRegisterEvent(RegisterEventInfo* declaration, bool isRead);
    uint64_t finalizeRegisterReadEvent(RegisterEventInfo* declaration) {
        return finalizeRegisterEvent(declaration, true);
    }
    uint64_t finalizeRegisterUpdateEvent(RegisterEventInfo* declaration) {
        return finalizeRegisterEvent(declaration, false);
    }

    // Register breakpoints (opal_register_breakpoints.cpp): a "register"
    // breakpoint on a register with emitters is stored on them as its rwMode
    // asks (the mode rewritten to the emitters used); every other breakpoint
    // goes to the fallbacks, which answer E_not_implemented until set.
    OpalErrorCode setRegisterBreakpoint(BreakpointInfo& breakpoint);
    OpalErrorCode deleteRegisterBreakpoint(const BreakpointInfo& breakpoint);
    void setBreakpointSetFallback(void* object, BreakpointSetDelegate::Function function);
    void setBreakpointDeleteFallback(void* object, BreakpointDeleteDelegate::Function function);

    OpalInstance* instance() const { return instance_; }
    const std::vector<std::unique_ptr<RegisterEventInfo>>& pendingReadEvents() const {
        return pendingReadEvents_;
    }
    const std::vector<std::unique_ptr<RegisterEventInfo>>& pendingUpdateEvents() const {
        return pendingUpdateEvents_;
    }

private:
    using PendingEvents = std::vector<std::unique_ptr<RegisterEventInfo>>;
    // The read and the update emitter of one register, either null.
    using RegisterEmitters = std::pair<RegisterAccessEmitter*, RegisterAccessEmitter*>;

    std::unique_ptr<OpalInstanceResource> newInstanceResource();
    std::unique_ptr<OpalInstanceEvent> newInstanceEvent();
    std::unique_ptr<OpalInstanceBreakpoint> newInstanceBreakpoint();
    std::unique_ptr<OpalInstanceMemory> newInstanceMemory();
    std::unique_ptr<OpalInstanceImage> newInstanceImage();
    std::unique_ptr<OpalInstanceImage_Callback> newInstanceImageCallback();
    std::unique_ptr<OpalInstanceStep> newInstanceStep();
    std::unique_ptr<OpalInstancePerInstanceExecution> newInstancePerInstanceExecution();
    std::unique_ptr<OpalInstanceTable> newInstanceTable();
    std::unique_ptr<OpalInstanceDisassembler> newInstanceDisassembler();
    std::unique_ptr<OpalInstanceDebuggableState> newInstanceDebuggableState();
    // With the event add-on, created into its slot first when it is empty.
    std::unique_ptr<OpalInstanceSemihosting> newInstanceSemihosting();
    std::unique_ptr<OpalInstanceCheckpoint> newInstanceCheckpoint();

    // The common steps of the add operations: the resource with the current
    // default delegates, and for registers the current events joined.
    ResourceEntry* addResource(const std::string& type, const std::string& name,
                               const std::string& description);
    RegisterHandle addRegisterResource(const std::string& type, const std::string& name,
                                       const std::string& description);

    // The pending declaration of that name in the list, created with the
    // kind's fields when there is none.
    RegisterEventInfo* getRegisterEvent(PendingEvents& pending, const std::string& name, bool isRead);
    // The declaration of the kind made current, with its description or
    // its emitter.
    RegisterEventInfo* openRegisterEvent(const std::string& name, bool isRead);
    RegisterEventInfo* openRegisterEvent(const std::string& name, bool isRead,
                                         const std::string& description);
    RegisterEventInfo* openRegisterEvent(const std::string& name, bool isRead,
                                         RegisterAccessEmitter* emitter);
    void finalizeRegisterEvents(PendingEvents& pending, RegisterEventInfo*& current, bool isRead);

    static OpalErrorCode setRegisterBreakpointStub(void* builder, BreakpointInfo& breakpoint);
    static OpalErrorCode deleteRegisterBreakpointStub(void* builder, const BreakpointInfo& breakpoint);

    OpalInstance* instance_;
    // The add-on slots in slot order; the destructor empties them in reverse.
    std::unique_ptr<OpalInstanceResource> resource_;
    std::unique_ptr<OpalInstanceEvent> event_;
    std::unique_ptr<OpalInstanceBreakpoint> breakpoint_;
    std::unique_ptr<OpalInstanceMemory> memory_;
    std::unique_ptr<OpalInstanceImage> image_;
    std::unique_ptr<OpalInstanceImage_Callback> imageCallback_;
    std::unique_ptr<OpalInstanceStep> step_;
    std::unique_ptr<OpalInstancePerInstanceExecution> perInstanceExecution_;
    std::unique_ptr<OpalInstanceTable> table_;
    std::unique_ptr<OpalInstanceDisassembler> disassembler_;
    std::unique_ptr<OpalInstanceDebuggableState> debuggableState_;
    std::unique_ptr<OpalInstanceSemihosting> semihosting_;
    std::unique_ptr<OpalInstanceCheckpoint> checkpoint_;
    ResourceReadDelegate defaultReadDelegate_;
    ResourceWriteDelegate defaultWriteDelegate_;
    PendingEvents pendingReadEvents_;
    PendingEvents pendingUpdateEvents_;
    RegisterEventInfo* currentReadEvent_ = nullptr;
    RegisterEventInfo* currentUpdateEvent_ = nullptr;
    std::map<uint64_t, RegisterEmitters> registerEmitters_;
    BreakpointSetDelegate breakpointSetFallback_;
    BreakpointDeleteDelegate breakpointDeleteFallback_;
};

// The instance's builder, created on the first call and owned by the
// instance.
OpalInstanceBuilder& getBuilder(OpalInstance& instance);

}  // namespace r0main
}  // namespace opal
