/*
 * Answers a client's requests with canned data, so that client code can be tested without a real
 * target. A test puts a TargetInstance on the router, calls offerEventSources or offerResources to
 * install the handlers, and fills the public tables. The handlers read those tables when a request
 * arrives, so a change made between two requests shows in the second answer. All handlers but the
 * one for event_getEventSources first log the call through note, and callsOf reads the log back by
 * method.
 */
#pragma once
// Instances with fixed ids on an in-process router that answer the client
// helpers' requests (event sources and streams, resource lists, reads and
// writes, memory spaces) from small tables, and the client that asks them.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "opal/core/opal_key.h"
#include "opal/instance/opal_instance.h"
#include "opal/json/opal_json_printer.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_memory_space_info.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_resource_info.h"
#include "opal/records/opal_resource_read_result.h"
#include "rvx/opal/rvx_opal_router.h"
#include "tests/rvx/opal/router_test_support.h"

namespace opal_client_test {

using namespace opal::r0main;

// Shared with tests that build event calls themselves and need the same key.
constexpr OpalPreEncodedKey kTestEsIdKey("esId");
constexpr OpalPreEncodedKey kTestRscIdsKey("rscIds");
constexpr OpalPreEncodedKey kTestDataKey("data");

// A call as it arrived: the method and the message in compact JSON text.
struct ReceivedCall {
    std::string method;
    // The whole message with its envelope, so tests that care about the arguments cut it at
    // "params".
    std::string text;
};

// Handlers capture this, so the object must stay where it is as long as requests can reach it.
class TargetInstance : public rvx_opal_test::TestInstance {
public:
    // The base gets an empty name, and the router is given the id and name here. Fixed ids let
    // tests write 5 or 7 straight into expected texts.
    TargetInstance(rvx::OpalRouter& router, uint64_t instId, const std::string& name)
        : TestInstance(router, std::string()) {
        router.addFixedInstance(*this, instId, name);
    }

    // "event_getEventSources" answers the sources; "eventStream_create"
    // answers esIds from 100 on; "eventStream_destroy" fails for the esIds in
    // failingDestroys.
    void offerEventSources(const std::vector<EventSourceInfo>& sources) {
        eventSources = sources;
        // Not logged, so callsOf("event_getEventSources") stays empty however often a client asks.
        offer("event_getEventSources", [this](OpalReceivedRequest& request) {
            writeRecordArray(request.beginResponse(), eventSources, writeEventSourceInfo);
            request.finishResponse(*sendInterface);
        });
        offer("eventStream_create", [this](OpalReceivedRequest& request) {
            note(request);
            // Post-increment: the first stream gets 100, the second 101. The arguments aren't
            // checked, so an unknown source id gets a stream too.
            answer(request, nextEsId++);
        });
        // Logs before it decides, so a refused destroy counts as a call as well. The id stays in
        // failingDestroys, and a repeated attempt is refused again.
        offer("eventStream_destroy", [this](OpalReceivedRequest& request) {
            note(request);
            uint64_t esId = 0;
            request.getMandatoryArgU64(kTestEsIdKey, esId);
            if (failingDestroys.count(esId)) {
                request.setErrorResponse(E_unknown_event_stream_id, "Unknown event stream id", std::string());
            } else {
                request.setOkResponse();
            }
            request.finishResponse(*sendInterface);
        });
    }

    // The resource functions over groups and resources (rscId = index),
    // "resource_getResourceInfo" from queryable, "resource_read" from values
    // and "memory_getMemorySpaces" from spaces.
    void offerResources() {
        offer("resource_getListOfResourceGroups", [this](OpalReceivedRequest& request) {
            note(request);
            writeRecordArray(request.beginResponse(), groups,
                             [](OpalWordJsonWriter& out, const Group& group) {
                                 RecordObjectWriter object(out);
                                 object.addString(OpalPreEncodedKey("name"), group.name);
                                 // The test table has one name per group, which serves as cname
                                 // too.
                                 object.addString(OpalPreEncodedKey("cname"), group.name);
                                 object.addU64Array(OpalPreEncodedKey("resourceList"), group.resourceList);
                             });
            request.finishResponse(*sendInterface);
        });
        // Returns the full table whatever the request's arguments say.
        offer("resource_getList", [this](OpalReceivedRequest& request) {
            note(request);
            writeRecordArray(request.beginResponse(), resources, writeResourceInfo);
            request.finishResponse(*sendInterface);
        });
        offer("resource_getResourceInfo", [this](OpalReceivedRequest& request) {
            note(request);
            std::string group, name;
            request.getMandatoryArg(OpalPreEncodedKey("group"), group);
            request.getMandatoryArg(OpalPreEncodedKey("name"), name);
            // Keys join group and name with a dot: group "G" with name "R" looks up "G.R".
            const auto found = queryable.find(group + "." + name);
            if (found == queryable.end()) {
                request.setErrorResponse(E_unknown_resource_name, "no such resource", std::string());
            } else {
                writeResourceInfo(request.beginResponse(), found->second);
            }
            request.finishResponse(*sendInterface);
        });
        offer("resource_read", [this](OpalReceivedRequest& request) {
            note(request);
            std::vector<uint64_t> rscIds;
            request.getMandatoryArgU64Array(kTestRscIdsKey, rscIds);
            // Answers for the first id alone, and at(0) throws on an empty list. The map's
            // operator[] inserts a default result for an id without an entry, so reading an
            // unlisted resource is no error here.
            writeResourceReadResult(request.beginResponse(), values[rscIds.at(0)]);
            request.finishResponse(*sendInterface);
        });
        // Written values go into the call log but not into values, so a later read doesn't see
        // them.
        offer("resource_write", [this](OpalReceivedRequest& request) {
            note(request);
            {
                RecordObjectWriter object(request.beginResponse());
                // Without write errors the answer is an empty object rather than one with an empty
                // "error" array.
                if (!writeErrors.empty()) object.addU64Array(OpalPreEncodedKey("error"), writeErrors);
            }
            request.finishResponse(*sendInterface);
        });
        offer("memory_getMemorySpaces", [this](OpalReceivedRequest& request) {
            note(request);
            writeRecordArray(request.beginResponse(), spaces, writeMemorySpaceInfo);
            request.finishResponse(*sendInterface);
        });
    }

    // The calls of one method, in arrival order.
    std::vector<std::string> callsOf(const std::string& method) const {
        std::vector<std::string> texts;
        for (const ReceivedCall& call : calls) {
            if (call.method == method) texts.push_back(call.text);
        }
        return texts;
    }

    struct Group {
        std::string name;
        std::vector<uint64_t> resourceList;
    };

    std::vector<EventSourceInfo> eventSources;
    // Counted per instance, so two targets both start at 100 and an esId is unique only together
    // with its instance.
    uint64_t nextEsId = 100;
    // Ids of streams whose destruction is refused with E_unknown_event_stream_id.
    std::set<uint64_t> failingDestroys;
    std::vector<Group> groups;
    std::vector<ResourceInfo> resources;
    // Keyed "group.name" and separate from resources: an entry here isn't in the list answer, nor
    // the other way round.
    std::map<std::string, ResourceInfo> queryable;
    std::map<uint64_t, ResourceReadResult> values;
    std::vector<uint64_t> writeErrors;
    std::vector<MemorySpaceInfo> spaces;
    std::vector<ReceivedCall> calls;

private:
    // Keeps text of its own, so the log stays usable once the request is gone.
    void note(OpalReceivedRequest& request) {
        calls.push_back({request.getMethodName(), wordJsonToJsonText(request.getMessage(), Compact)});
    }
};

// An event source with fields of one byte each.
inline EventSourceInfo eventSource(const std::string& name, const std::vector<std::string>& fields,
                                   uint64_t evSrcId) {
    EventSourceInfo source;
    source.name = name;
    // Event spec tests compare this derived text, for example "UTLB_MISS events".
    source.description = name + " events";
    source.evSrcId = evSrcId;
    for (const std::string& field : fields) source.addField(field, "NumberU64", 1, std::string());
    return source;
}

// The client: an instance registered under "test.client".
struct ClientFixture {
    // Declared before the client, which holds a reference to it: members are built in this order
    // and destroyed in reverse.
    rvx::OpalRouter router;
    rvx_opal_test::TestInstance client{router, "test.client"};
};

}  // namespace opal_client_test
