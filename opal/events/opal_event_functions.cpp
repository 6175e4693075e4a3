// The event add-on's functions with their descriptions, in the order of
// registration.
#include "opal/events/opal_instance_event.h"

namespace opal {
namespace r0main {

// Builds the "instId" member from three neighbouring string literals, which the compiler joins
// into one. The argument lands between the type and the description, so it has to be a string
// literal: "" adds nothing and leaves the id mandatory, while EVENT_OPTIONAL gives
// {"type":"NumberU64","optional":true,"description":"Id of the instance."}. The space before the
// parameter is needed, because a name that touches a closing quote is read as a literal suffix and
// would not be replaced. No comma follows the closing brace, so each row writes its own separator
// or closes "args".
#define EVENT_INST_ID_ARG(optional) \
    R"("instId":{"type":"NumberU64",)" optional R"("description":"Id of the instance."})"
// The stream id takes no parameter because no row that uses it makes it optional, even where
// "instId" may be left out. It ends at its closing brace without a comma, and the row decides what
// follows: eventStream_destroy goes on with "}," and so ends "args", while eventStream_setOptions
// goes on with "," and a further member, "options". A comma inside the macro would leave a
// trailing one in the first case, which JSON does not allow. A space has to part the macro's name
// from a following R, or both would be read as one identifier.
#define EVENT_ES_ID_ARG R"("esId":{"type":"NumberU64","description":"Id of the event stream."})"
// Two list elements without the brackets, so that a row can extend the list. The row opens "["
// itself, and whatever it appends has to start with a comma: eventStream_getCounter adds
// ,"E_not_a_counter"] and ends up with three names, whereas eventStream_enable adds just the
// closing bracket and keeps two. It serves the rows that take an "esId". eventBuffer_destroy
// spells its list out instead, since there the unknown buffer error stands between these two
// names.
#define EVENT_STREAM_ERRORS R"("E_unknown_instance_id","E_unknown_event_stream_id")"
// Meant to be passed to EVENT_INST_ID_ARG, where "description" always follows, hence the comma at
// its end; used as the last member of an object it would break the JSON. The preprocessor expands
// it before putting it in place, so it may be defined after the macro that receives it. Other
// optional arguments write the same text inline, and mandatory ones carry no "optional" member at
// all, not one set to false.
#define EVENT_OPTIONAL R"("optional":true,)"
// Shared by eventBuffer_flush, which adds a comma and "mode" after it, and eventBuffer_destroy,
// which closes "args" right away. Like the other pieces it is a raw literal: the quotes of the
// JSON need no backslash, but the first closing parenthesis directly followed by a quote ends the
// literal. That matters when editing descriptions: "Size limit in bytes (1048576)." in
// eventBuffer_create works because the full stop stands between the parenthesis and the quote.
// Without it the literal would end in the middle of the description.
#define EVENT_BUFFER_ID_ARG R"("evBufId":{"type":"NumberU64","description":"Id of the event buffer."})"

namespace {

// Assembled before the table in this file, which points at it.
const std::string kBufferCallbackInfo = eventCallbackInfo("Event buffer ingress port.");

}  // namespace

// A row binds a function's name to its handler and its JSON description. The bound equals the
// number of rows, so a new row means raising it too. Eight names, from eventStream_enable to
// eventStream_action without create and destroy, also stand in kProxyCalls, where findProxyCall
// throws if the request's method name matches none: rename in both places. The last row stores a
// pointer into kBufferCallbackInfo. Objects in one source file are initialized from top to bottom,
// so moving that string below the table would call c_str() on a string not yet constructed.
const OpalAddonFunction<OpalInstanceEvent> OpalInstanceEvent::kFunctions[18] = {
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
    {"event_registerProxyEventSource", &OpalInstanceEvent::event_registerProxyEventSource,
     R"({"description":"Register a proxy event which transparently forwards all calls on such events to a )"
     R"(target instance. Infrastructure function; clients do not call it.",)"
     R"("args":{"instId":{"type":"NumberU64","description":"Id of the proxy instance."},)"
     R"("name":{"type":"String","description":"Name of the event source."},)"
     R"("targetInstId":{"type":"NumberU64","optional":true,"description":"Instance that implements the )"
     R"(source; the caller when absent."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_event_source","E_event_source_already_registered"],)"
     R"("retval":{"type":"Null"}})"},
    {"event_unregisterProxyEventSource", &OpalInstanceEvent::event_unregisterProxyEventSource,
     R"({"description":"Unregister proxy event. Its forwarded event streams are destroyed first.",)"
     R"("args":{"instId":{"type":"NumberU64","description":"Id of the proxy instance."},)"
     R"("name":{"type":"String","description":"Name of the event source."}},)"
     R"("errors":["E_unknown_instance_id","E_unknown_event_source"],)"
     R"("retval":{"type":"Null"}})"},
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
    {"eventBuffer_create", &OpalInstanceEvent::eventBuffer_create,
     R"({"description":"Creates a new event buffer and enables the requested event streams to fill the newly )"
     R"(created buffer.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         EVENT_OPTIONAL) R"(,)"
                         R"("eventStreamInfos":{"type":"EventStreamInfo[]","description":"The streams that fill the buffer."},)"
                         R"("mode":{"type":"String","optional":true,"description":"'send' (default), 'overwrite' or 'drop'."},)"
                         R"("bufferSize":{"type":"NumberU64","optional":true,"description":"Size limit in bytes (1048576)."},)"
                         R"("ebcFunc":{"type":"String","optional":true,"description":"Callback function (ebc_default)."},)"
                         R"("ebcInstId":{"type":"NumberU64","optional":true,"description":"Callback instance; the caller when )"
                         R"(absent."},)"
                         R"("syncEbc":{"type":"Boolean","optional":true,"description":"Wait for each callback's answer."}},)"
                         R"("errors":["E_unknown_instance_id","E_unknown_event_source_id","E_unknown_event_field",)"
                         R"("E_unknown_callback_instance_id","E_unsupported_option_name","E_unsupported_option_value",)"
                         R"("E_unsupported_option_combination","E_syncEc_mode_not_supported","E_unknown_mode",)"
                         R"("E_error_creating_event_stream","E_error_enabling_event_stream"],)"
                         R"("retval":{"type":"EventBufferInfo","description":"The evBufId and the streams with their ids."}})"},
    {"eventBuffer_flush", &OpalInstanceEvent::eventBuffer_flush,
     R"({"description":"Flushes the content of the event buffer.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         EVENT_OPTIONAL) R"(,)" EVENT_BUFFER_ID_ARG R"(,)"
                         R"("mode":{"type":"String","optional":true,"description":"Not used: the buffer keeps its mode."}},)"
                         R"("errors":["E_unknown_instance_id","E_unknown_event_buffer_id","E_unknown_mode"],)"
                         R"("retval":{"type":"Null"}})"},
    {"eventBuffer_destroy", &OpalInstanceEvent::eventBuffer_destroy,
     R"({"description":"Destroys the event buffer and all internally-created event streams in it.",)"
     R"("args":{)" EVENT_INST_ID_ARG(
         EVENT_OPTIONAL) R"(,)" EVENT_BUFFER_ID_ARG R"(},)"
                         R"("errors":["E_unknown_instance_id","E_unknown_event_buffer_id","E_unknown_event_stream_id",)"
                         R"("E_error_destroying_event_stream"],)"
                         R"("retval":{"type":"Null"}})"},
    {"ec_eventBuffer", &OpalInstanceEvent::ec_eventBuffer, kBufferCallbackInfo.c_str()},
};

#undef EVENT_INST_ID_ARG
#undef EVENT_ES_ID_ARG
#undef EVENT_STREAM_ERRORS
#undef EVENT_OPTIONAL
#undef EVENT_BUFFER_ID_ARG

}  // namespace r0main
}  // namespace opal
