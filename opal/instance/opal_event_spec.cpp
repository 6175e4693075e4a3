// Event specs: the grammar of items, field lists and options, the stream
// options taken out of them, and the resolution of the items against the
// event sources that the instances report.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_event_spec_help.h"
#include "opal/instance/opal_instance.h"
#include "opal/instance/opal_instance_select.h"
#include "opal/json/opal_json_parser.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

namespace {

// Only a spec with this as its single item asks for the help text; in "help:INST" it is matched
// like an ordinary source pattern.
const char kHelpPattern[] = "help";

// Ties an option name to the bool member of the record that it sets, so a further flag needs just
// a row in the table below.
struct StreamFlagOption {
    const char* name;
    bool EventStreamInfo::*member;
};

const StreamFlagOption kStreamFlagOptions[] = {
    {"eventStream_create_syncEc", &EventStreamInfo::syncEc},
    {"eventStream_create_disable", &EventStreamInfo::disable},
    {"eventStream_create_stop", &EventStreamInfo::stop},
    {"eventStream_create_counter", &EventStreamInfo::counter},
};

struct CounterModeOption {
    const char* name;
    bool EventCounterMode::*member;
};

// Naming one of these, even with the value false, sets hasCounterMode, and enableEvent() then
// passes the whole counterMode to the stream instead of null.
const CounterModeOption kCounterModeOptions[] = {
    {"eventStream_create_counterMode_overflowReload", &EventCounterMode::overflowReload},
    {"eventStream_create_counterMode_overflowDisableTrace", &EventCounterMode::overflowDisableTrace},
    {"eventStream_create_counterMode_overflowStopSim", &EventCounterMode::overflowStopSim},
    {"eventStream_create_counterMode_overflowTrace", &EventCounterMode::overflowTrace},
    {"eventStream_create_counterMode_nonOverflowTrace", &EventCounterMode::nonOverflowTrace},
};

const char kStartValOption[] = "eventStream_create_startVal";

// Removes the option from the map; whether it was there.
bool takeOption(std::map<std::string, OpalValue>& options, const char* name, OpalValue& value) {
    // An absent option leaves value untouched, so callers read it only after a true result.
    const auto found = options.find(name);
    if (found == options.end()) return false;
    value = std::move(found->second);
    options.erase(found);
    return true;
}

// Moves the stream options into their members; what remains are the event
// source's own options.
void takeStreamOptions(std::map<std::string, OpalValue>& options, EventStreamInfo& record) {
    OpalValue value;
    for (const StreamFlagOption& option : kStreamFlagOptions) {
        if (takeOption(options, option.name, value)) record.*option.member = value.toBool();
    }
    if (takeOption(options, kStartValOption, value)) record.startVal = value.toU64();
    for (const CounterModeOption& option : kCounterModeOptions) {
        if (!takeOption(options, option.name, value)) continue;
        record.counterMode.*option.member = value.toBool();
        record.hasCounterMode = true;
    }
    // This comes last because the takes above must have removed their names first:
    // "(+eventStream_create_stop=true+bufferSize=1048576)" sets stop and leaves just bufferSize
    // here.
    record.options = std::move(options);
}

// One item: a pattern, optionally with a parenthesised list of field
// patterns and options separated by '+'. Nothing is trimmed.
EventStreamInfo parseItem(const std::string& item, uint64_t currentInstId) {
    // "INST(PC+bufferSize=1048576)" becomes evSrcName "INST", fields {"PC"} and one option.
    // Nothing is checked against real sources here; field entries are still patterns until
    // resolveEventSpecs() replaces them.
    EventStreamInfo record;
    record.instId = currentInstId;
    const size_t open = item.find('(');
    if (open == std::string::npos) {
        record.evSrcName = item;
        return record;
    }
    // A '(' was found, so the item is not empty and back() is valid. "INST(" fails here as well,
    // which keeps the length computed below from wrapping around.
    if (item.back() != ')') {
        throw OpalErrorExceptionString(
            E_syntax_error, "Syntax error in event spec '" + item + "' (missing closing parenthesis)",
            std::string());
    }
    record.evSrcName = item.substr(0, open);
    record.hasFields = true;
    std::map<std::string, OpalValue> options;
    // The length leaves out both parentheses: "INST(PC+DISASS)" has 15 characters with open at 4,
    // so 9 are taken from index 5. The split comes before values are parsed, so an option value
    // cannot contain '+', nor ':', which already separates items.
    for (const std::string& piece : splitString(item.substr(open + 1, item.size() - open - 2), '+')) {
        const size_t equals = piece.find('=');
        if (equals == std::string::npos) {
            record.fields.push_back(piece);
        } else {
            // The first '=' divides name from value, so the value may contain more of them. An
            // option given twice keeps the later value.
            options[piece.substr(0, equals)] = parseJsonValue(piece.substr(equals + 1));
        }
    }
    takeStreamOptions(options, record);
    // "(+option=...)": the one empty piece before the '+' is no field list.
    if (record.fields.size() == 1 && record.fields.front().empty()) {
        // With hasFields false, enableEvent() passes a null field list. "(bufferSize=1)" without
        // the leading '+' produces no empty piece, so there hasFields stays true with an empty
        // list.
        record.fields.clear();
        record.hasFields = false;
    }
    return record;
}

bool isExclusion(const std::string& pattern) {
    return !pattern.empty() && pattern.front() == '~';
}

// A full name "<instName>.<source>" matches, or the bare source name when
// the source belongs to the current instance.
bool selects(const std::string& pattern, const std::string& instName, uint64_t instId,
             const std::string& source, uint64_t currentInstId) {
    // enableEvent() and disableEvent() resolve with currentInstId 0, so their bare names match
    // sources of instance 0; sources elsewhere need a pattern that covers the instance name too,
    // such as "*.INST".
    return wildcardMatch(pattern, instName + "." + source) ||
           (instId == currentInstId && wildcardMatch(pattern, source));
}

// The fields of source that the patterns select, in order and each once; a
// leading exclusion applies to all fields.
std::vector<std::string> selectFields(const std::vector<std::string>& patterns,
                                      const EventSourceInfo& source) {
    // The caller must pass at least one pattern, since front() is read below. With fields PC and
    // DISASS, {"~DISASS"} first takes in both through "*" and then drops DISASS, leaving PC.
    std::vector<std::string> selected;
    std::set<std::string> appended;
    const auto include = [&](const std::string& pattern) {
        bool matched = false;
        for (const EventFieldInfo& field : source.fields) {
            if (!wildcardMatch(pattern, field.name)) continue;
            matched = true;
            // The set is not reduced by exclusions, so a field once taken out is not added again
            // by a later pattern.
            if (appended.insert(field.name).second) selected.push_back(field.name);
        }
        // A pattern that finds just fields already selected still counts as matched. Exclusions
        // are not checked this way and may match nothing.
        if (!matched) {
            throw OpalErrorExceptionString(E_unknown_event_field,
                                           "Pattern '" + pattern + "' did not match any event field.",
                                           std::string());
        }
    };
    if (isExclusion(patterns.front())) include("*");
    for (const std::string& pattern : patterns) {
        if (!isExclusion(pattern)) {
            include(pattern);
            continue;
        }
        const std::string excluded = pattern.substr(1);
        std::vector<std::string> kept;
        for (std::string& name : selected) {
            if (!wildcardMatch(excluded, name)) kept.push_back(std::move(name));
        }
        selected = std::move(kept);
    }
    return selected;
}

}  // namespace

void OpalInstance::parseEventSpec(const std::string& spec, std::vector<EventStreamInfo>& list,
                                  uint64_t currentInstId) {
    // The list is filled only at the end, so it stays empty when parsing or resolving throws.
    // Items are all parsed before any instance is asked, so a syntax error costs no requests.
    list.clear();
    std::vector<EventStreamInfo> items;
    for (const std::string& item : splitString(spec, ':')) items.push_back(parseItem(item, currentInstId));
    resolveEventSpecs(items, currentInstId, "all");
    list = std::move(items);
}

void OpalInstance::resolveEventSpecs(std::vector<EventStreamInfo>& list, uint64_t currentInstId,
                                     const std::string& instanceWords) {
    std::vector<EventStreamInfo> items;
    // The swap leaves the caller's list empty until the last line, so a failure hands back no
    // half-resolved records.
    items.swap(list);
    // Collected once for all items, and before the help check because the help text lists these
    // sources.
    const std::vector<EventSourceInfo> sources = collectEventSources(instanceWords);
    if (items.size() == 1 && items.front().evSrcName == kHelpPattern) {
        throw OpalErrorExceptionString(E_help_message, buildEventSpecHelpText(sources), std::string());
    }
    // Items work from left to right, and an exclusion removes from what earlier items selected.
    // "*:~*UTLB*" takes every source and then drops the UTLB ones; a leading exclusion finds
    // nothing to remove, as no "*" is implied here, unlike in field lists.
    std::vector<EventStreamInfo> resolved;
    for (const EventStreamInfo& item : items) {
        if (isExclusion(item.evSrcName)) {
            const std::string pattern = item.evSrcName.substr(1);
            std::vector<EventStreamInfo> kept;
            for (EventStreamInfo& record : resolved) {
                // Records in resolved already carry the real source name and instance, so
                // exclusions compare names with names and not with the patterns that selected
                // them.
                if (!selects(pattern, record.evSrcInfo.instName, record.instId, record.evSrcName,
                             currentInstId)) {
                    kept.push_back(std::move(record));
                }
            }
            resolved = std::move(kept);
            continue;
        }
        bool matched = false;
        for (const EventSourceInfo& source : sources) {
            if (!selects(item.evSrcName, source.instName, source.instId, source.name, currentInstId))
                continue;
            matched = true;
            // Each matching source gets its own copy of the item, with its stream options. A
            // source selected by two items yields two records, and enableEvent() then creates two
            // streams, the second callback name having a number appended.
            EventStreamInfo record = item;
            record.instId = source.instId;
            record.evSrcId = source.evSrcId;
            record.evSrcName = source.name;
            record.evSrcInfo = source;
            if (item.hasFields && !item.fields.empty()) record.fields = selectFields(item.fields, source);
            resolved.push_back(std::move(record));
        }
        if (!matched) {
            // One unmatched item fails the whole spec. Because this happens before enableEvent()
            // creates its first stream, a misspelt name leaves nothing partly enabled.
            throw OpalErrorExceptionString(
                E_unknown_event_source,
                "The pattern '" + item.evSrcName +
                    "' did not match any instance and/or event source in any "
                    "instance. Use the special pattern 'help' to get a list of all "
                    "event sources.",
                std::string());
        }
    }
    list = std::move(resolved);
}

std::vector<EventSourceInfo> OpalInstance::collectEventSources(const std::string& instanceWords) {
    std::vector<EventSourceInfo> sources;
    const std::vector<InstanceInfo> instances = selectInstances(getInstanceList(), instanceWords);
    for (const InstanceInfo& instance : instances) {
        OpalOutgoingRequest request;
        request.beginRequest("event_getEventSources", instance.instId);
        // An instance whose request fails is passed over, so one that cannot answer does not
        // prevent selecting events on the others.
        if (!reportingCaller.sendRequest(request)) continue;
        std::vector<EventSourceInfo> reported;
        readRecordArray(request.result, reported, readEventSourceInfo);
        for (EventSourceInfo& source : reported) {
            // These come from the instance list and replace whatever the answer held, so selects()
            // and later stream calls use the id of the instance that was asked.
            source.instId = instance.instId;
            source.instName = instance.instName;
            source.properties = instance.properties;
            sources.push_back(std::move(source));
        }
    }
    return sources;
}

// Resolves a spec without creating streams or callbacks. Records are returned with fields expanded
// and stream options taken out.
std::vector<EventStreamInfo> OpalInstance::selectEvents(const std::string& spec, uint64_t currentInstId) {
    std::vector<EventStreamInfo> list;
    parseEventSpec(spec, list, currentInstId);
    return list;
}

}  // namespace r0main
}  // namespace opal
