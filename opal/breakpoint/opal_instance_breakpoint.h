#pragma once
// The breakpoint add-on: the breakpoints that debuggers set on one instance,
// checked against the conditions the owning component declares and handed
// to the component through delegates; the component reports hits here, which
// run each breakpoint's action and become events of the source
// "OPAL_BREAKPOINT_HIT".

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "opal/breakpoint/opal_breakpoint_info.h"
#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/events/opal_event_stream.h"
#include "opal/events/opal_event_stream_set.h"
#include "opal/events/opal_instance_event.h"
#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_breakpoint_action.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

// The component may change the record (say, the rwMode it watches) but not
// its bptId.
using BreakpointSetDelegate = OpalDelegate<BreakpointInfo&>;
using BreakpointDeleteDelegate = OpalDelegate<const BreakpointInfo&>;
using BreakpointHitDelegate = OpalDelegate<const BreakpointHitRecord&>;

// No lock: the request handlers, the registry-changed handler and the hit
// reports must not overlap. In this program components report hits on the
// simulation thread, where the router also delivers their instances'
// requests.
class OpalInstanceBreakpoint {
public:
    // The functions attach registers, in order.
    static const OpalAddonFunction<OpalInstanceBreakpoint> kFunctions[4];
    static constexpr const char* kHitSourceName = "OPAL_BREAKPOINT_HIT";
    // Every action names an event-stream function.
    static constexpr const char* kActionPrefix = "eventStream_";

    // Attaches when an instance is given.
    explicit OpalInstanceBreakpoint(OpalInstance* instance = nullptr);
    // Disables the hit streams still enabled and frees their set. Calls no
    // delegate: breakpoints still set stay set in the component.
    ~OpalInstanceBreakpoint();
    OpalInstanceBreakpoint(const OpalInstanceBreakpoint&) = delete;
    OpalInstanceBreakpoint& operator=(const OpalInstanceBreakpoint&) = delete;

    // Stores the instance, names the logger after it and registers the four
    // functions (a second attach to another instance is not refused).
    void attach(OpalInstance* instance);

    void setBreakpointSetDelegate(void* object, BreakpointSetDelegate::Function function);
    void setBreakpointDeleteDelegate(void* object, BreakpointDeleteDelegate::Function function);
    // Installing the default function counts as no hit delegate.
    void setBreakpointHitDelegate(void* object, BreakpointHitDelegate::Function function);

    // Declares a condition; names are not checked for repeats, lookups take
    // the first.
    void addCondition(const std::string& name, const std::string& type, const std::string& description,
                      const std::vector<std::string>& bptTypes);
    // Null for an id beyond the table or a free slot.
    BreakpointInfo* getBreakpointInfo(uint64_t bptId);
    // For an id in use: the delete delegate's code; on E_ok the breakpoint
    // and its action are gone.
    OpalErrorCode removeBreakpoint(uint64_t bptId);

    // Registers the hit source with the event add-on and creates the set of
    // its enabled streams; a second call throws OpalInternalError. The
    // add-on keeps the event add-on to check the streams actions name.
    void setEventHandler(OpalInstanceEvent* events);
    // The hit source's stream-creation function: an OpalEventStream of the
    // hit-stream set.
    static OpalErrorCode createHitEventStream(void* self, EventStream*& stream, const EventSourceInfo& source,
                                              const std::vector<std::string>& fields);

    // Runs the breakpoint's action and, unless it has noCallback, begins an
    // event with the common fields on every enabled hit stream; true when
    // the caller must end that event (EventStreamSet::emitEventEnd).
    bool beginBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc, uint64_t pcSpaceId);
    // A code or opcode hit.
    void reportBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc, uint64_t pcSpaceId);
    void reportDataBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc, uint64_t pcSpaceId,
                                 uint64_t accessAddr, uint64_t accessSize, const std::string& accessRw,
                                 const std::vector<uint64_t>& data);
    void reportRegisterBreakpointHit(uint64_t bptId, uint64_t time, uint64_t pc, uint64_t pcSpaceId,
                                     const std::string& accessRw, const std::vector<uint64_t>& data);
    // An installed hit delegate decides alone; otherwise simulation time
    // stops unless the breakpoint has dontStop. A refused stop leaves as
    // OpalErrorExceptionRequest.
    void handleBreakpointHit(const BreakpointHitRecord& hit);

    // The enabled hit streams; null before setEventHandler.
    EventStreamSet* hitStreamSet() const { return hitStreams_.get(); }
    size_t tableSize() const { return breakpoints_.size(); }

    OpalLogger logger{""};

private:
    void breakpoint_set(OpalReceivedRequest& request);
    void breakpoint_delete(OpalReceivedRequest& request);
    void breakpoint_getList(OpalReceivedRequest& request);
    void breakpoint_getAdditionalConditions(OpalReceivedRequest& request);

    // breakpoint_set's reading of the type's own arguments, rwMode, flags
    // and action (steps 3 to 6); false after answering a refusal.
    bool readTypeArguments(OpalReceivedRequest& request, BreakpointInfo& info);
    bool readAction(OpalReceivedRequest& request, BreakpointAction& action, bool& hasAction);
    // The declared-condition checks; false after answering the first failure.
    bool checkConditions(OpalReceivedRequest& request, const BreakpointInfo& info);
    // false after answering a refusal.
    bool checkInterception(OpalReceivedRequest& request, const BreakpointInfo& info);
    // Whether the request names an id in use that its caller may see.
    bool isVisibleBreakpoint(OpalReceivedRequest& request, uint64_t bptId) const;
    // Frees a slot whose breakpoint the delete delegate let go.
    void freeSlot(uint64_t bptId);
    // What a breakpoint takes of its caller's connection's budget; false,
    // with the error answered, past that budget.
    bool takeShare(OpalReceivedRequest& request, OpalConnectionBudget::Share& share);

    // An action as it was set: it acts for the connection that set it (a
    // kept copy of its origin; null: the program's), whose streams alone it
    // may touch, whatever its esId names by the time it runs.
    struct FiledAction {
        BreakpointAction action;
        std::shared_ptr<const OpalRequestOrigin> owner;
    };
    // The action's request to the own instance; its answer's code.
    OpalErrorCode runAction(const FiledAction& filed);

    void subscribeInstanceRegistryChanged();
    OpalErrorCode handleInstanceRegistryChanged(const std::map<std::string, OpalValue>& fields);

    OpalInstance* instance_ = nullptr;
    std::unique_ptr<EventStreamSet> hitStreams_;
    std::vector<BreakpointInfo> breakpoints_;
    // The ids of the breakpoints in use by the instance that set them, so
    // that an instance that goes costs a look at its own alone.
    std::unordered_map<uint64_t, std::set<uint64_t>> setBy_;
    // Freed ids, reused last freed first.
    std::vector<uint64_t> freeIds_;
    std::map<uint64_t, FiledAction> actions_;
    OpalInstanceEvent* events_ = nullptr;
    // What the breakpoints set by debuggers in other processes take of
    // their connections' budgets.
    std::map<uint64_t, OpalConnectionBudget::Share> shares_;
    std::vector<BreakpointConditionInfo> conditionInfos_;
    BreakpointSetDelegate setDelegate_;
    BreakpointDeleteDelegate deleteDelegate_;
    BreakpointHitDelegate hitDelegate_;
    bool hitDelegateInstalled_ = false;
    bool registryCallbackAdded_ = false;
    // The instance keeps the registry callback for its own life: the callback
    // holds this weakly and does nothing once the add-on is gone.
    std::shared_ptr<OpalInstanceBreakpoint*> self_ = std::make_shared<OpalInstanceBreakpoint*>(this);
};

}  // namespace r0main
}  // namespace opal
