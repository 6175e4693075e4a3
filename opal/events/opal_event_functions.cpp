// The event add-on's functions with their descriptions, in the order of
// registration.
#include "opal/events/opal_instance_event.h"

namespace opal {
namespace r0main {

#define EVENT_INST_ID_ARG(optional) \
    R"("instId":{"type":"NumberU64",)" optional R"("description":"Id of the instance."})"
#define EVENT_ES_ID_ARG R"("esId":{"type":"NumberU64","description":"Id of the event stream."})"
#define EVENT_STREAM_ERRORS R"("E_unknown_instance_id","E_unknown_event_stream_id")"
#define EVENT_OPTIONAL R"("optional":true,)"

const OpalAddonFunction<OpalInstanceEvent> OpalInstanceEvent::kFunctions[12] = {
    {"event_getEventSources", &OpalInstanceEvent::event_getEventSources,
     R"({"description":"Retrieves a list of all event sources that are supported by a target instance.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         "") R"(},)"
             R"("errors":["E_unknown_instance_id"],)"
             R"("retval":{"type":"EventSourceInfo[]","description":"The sources that are not hidden, by id."}})"},
    {"event_getEventSource", &OpalInstanceEvent::event_getEventSource,
     R"({"description":"Gets information about an event source by its name.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         "") R"(,)"
             R"("name":{"type":"String","description":"Name of the event source."}},)"
             R"("errors":["E_unknown_instance_id","E_unknown_event_source"],)"
             R"("retval":{"type":"EventSourceInfo","description":"The description of the source."}})"},
    {"eventStream_create", &OpalInstanceEvent::eventStream_create,
     R"({"description":"Creates a new event stream and returns its esId.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         EVENT_OPTIONAL) R"(,)"
                         R"("counter":{"type":"Boolean","optional":true,"description":"Count events instead of reporting each."},)"
                         R"("counterMode":{"type":"EventCounterMode","optional":true,"description":"What an overflow does."},)"
                         R"("disable":{"type":"Boolean","optional":true,"description":"Create the stream disabled."},)"
                         R"("ecFunc":{"type":"String","optional":true,"description":"Callback function, starting with ec_."},)"
                         R"("ecInstId":{"type":"NumberU64","description":"Instance that receives the callbacks."},)"
                         R"("evSrcId":{"type":"NumberU64","description":"Id of the event source."},)"
                         R"("fields":{"type":"String[]","optional":true,"description":"Fields to send; all when absent."},)"
                         R"("startVal":{"type":"NumberU64","optional":true,"description":"Start value of the counter."},)"
                         R"("stop":{"type":"Boolean","optional":true,"description":"Stop the simulation on each event."},)"
                         R"("syncEc":{"type":"Boolean","optional":true,"description":"Wait for each callback's answer."},)"
                         R"("options":{"type":"Map[String]Value","optional":true,"description":"Options of the event source."},)"
                         R"("minEsId":{"type":"NumberU64","optional":true,"description":"Smallest esId to hand out."},)"
                         R"("isProxy":{"type":"Boolean","optional":true,"description":"The caller forwards the callbacks."}},)"
                         R"("errors":["E_unknown_instance_id","E_unknown_event_source_id","E_unknown_event_field",)"
                         R"("E_unknown_callback_instance_id","E_unsupported_option_name","E_unsupported_option_value",)"
                         R"("E_unsupported_option_combination","E_syncEc_mode_not_supported","E_counter_mode_not_supported",)"
                         R"("E_error_creating_event_stream","E_error_enabling_event_stream"],)"
                         R"("retval":{"type":"NumberU64","description":"The esId of the new stream."}})"},
    {"eventStream_destroy", &OpalInstanceEvent::eventStream_destroy,
     R"({"description":"Stops generating events for a specific event stream and destroys the event stream.",)"
     R"("args":{)" EVENT_INST_ID_ARG(EVENT_OPTIONAL) R"(,)" EVENT_ES_ID_ARG R"(},)"
                                                     R"("errors":[)" EVENT_STREAM_ERRORS
                                                     R"(,"E_error_destroying_event_stream"],)"
                                                     R"("retval":{"type":"Null"}})"},
    {"eventStream_enable", &OpalInstanceEvent::eventStream_enable,
     R"({"description":"Enables an existing event stream.",)"
     R"("args":{)" EVENT_INST_ID_ARG(EVENT_OPTIONAL) R"(,)" EVENT_ES_ID_ARG R"(},)"
                                                     R"("errors":[)" EVENT_STREAM_ERRORS
                                                     R"(],"retval":{"type":"Null"}})"},
    {"eventStream_disable", &OpalInstanceEvent::eventStream_disable,
     R"({"description":"Disables an existing event stream.",)"
     R"("args":{)" EVENT_INST_ID_ARG(EVENT_OPTIONAL) R"(,)" EVENT_ES_ID_ARG R"(},)"
                                                     R"("errors":[)" EVENT_STREAM_ERRORS
                                                     R"(],"retval":{"type":"Null"}})"},
    {"eventStream_getCounter", &OpalInstanceEvent::eventStream_getCounter,
     R"({"description":"Gets the current event counter value for a specific event stream.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         "") R"(,)" EVENT_ES_ID_ARG R"(},)"
             R"("errors":[)" EVENT_STREAM_ERRORS R"(,"E_not_a_counter"],)"
             R"("retval":{"type":"NumberU64","description":"The counter value."}})"},
    {"eventStream_setTraceRanges", &OpalInstanceEvent::eventStream_setTraceRanges,
     R"({"description":"Sets a number of ranges and masks/values for an event stream.",)"
     R"("args":{"aspect":{"type":"String","description":"':pc' or the name of a numeric field."},)" EVENT_ES_ID_ARG
     R"(,)" EVENT_INST_ID_ARG(
         "") R"(,)"
             R"("ranges":{"type":"NumberU64[]","description":"(start, end, mask) triples."}},)"
             R"("errors":[)" EVENT_STREAM_ERRORS
             R"(,"E_not_supported_for_event_source","E_unknown_event_field"],)"
             R"("retval":{"type":"Null"}})"},
    {"eventStream_getState", &OpalInstanceEvent::eventStream_getState,
     R"({"description":"Queries the current state of the resource associated with an event stream.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         EVENT_OPTIONAL) R"(,)" EVENT_ES_ID_ARG R"(},)"
                         R"("errors":[)" EVENT_STREAM_ERRORS R"(,"E_not_supported_for_event_source"],)"
                         R"("retval":{"type":"EventState","description":"The state by name."}})"},
    {"eventStream_flush", &OpalInstanceEvent::eventStream_flush,
     R"({"description":"Flushes any potentially buffered data for an event stream by emitting all pending data )"
     R"(via an event callback. The callbacks of a flush carry FLUSH_REQUEST_ID.",)"
     R"("args":{)" EVENT_INST_ID_ARG(EVENT_OPTIONAL) R"(,)" EVENT_ES_ID_ARG R"(},)"
                                                     R"("errors":[)" EVENT_STREAM_ERRORS
                                                     R"(,"E_not_supported_for_event_source"],)"
                                                     R"("retval":{"type":"Null"}})"},
    {"eventStream_setOptions", &OpalInstanceEvent::eventStream_setOptions,
     R"({"description":"Set options for an event stream.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         EVENT_OPTIONAL) R"(,)" EVENT_ES_ID_ARG R"(,)"
                         R"("options":{"type":"Map[String]Value","description":"The options by name."}},)"
                         R"("errors":[)" EVENT_STREAM_ERRORS
                         R"(,"E_not_supported_for_event_source","E_unsupported_option_name",)"
                         R"("E_unsupported_option_value","E_unsupported_option_combination"],)"
                         R"("retval":{"type":"Null"}})"},
    {"eventStream_action", &OpalInstanceEvent::eventStream_action,
     R"({"description":"Execute an action on the event stream.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         EVENT_OPTIONAL) R"(,)" EVENT_ES_ID_ARG R"(,)"
                         R"("action":{"type":"BreakpointAction","description":"The action and the stream it acts on."}},)"
                         R"("errors":[)" EVENT_STREAM_ERRORS R"(,"E_not_supported_for_event_source"],)"
                         R"("retval":{"type":"Null"}})"},
};

#undef EVENT_INST_ID_ARG
#undef EVENT_ES_ID_ARG
#undef EVENT_STREAM_ERRORS
#undef EVENT_OPTIONAL

}  // namespace r0main
}  // namespace opal
