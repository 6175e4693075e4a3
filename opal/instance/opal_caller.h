#pragma once
// A request sender paired with an error policy, and the typed calls of
// remote functions that instances use.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_value.h"
#include "opal/instance/opal_request_sender.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/records/opal_event_counter_mode.h"
#include "opal/records/opal_event_source_info.h"
#include "opal/records/opal_instance_info.h"

namespace opal {
namespace r0main {

// The arguments of an event-stream creation, in the order of its params. A
// null pointer leaves its member out; the flags are sent only when set, the
// numbers minEsId and startVal only when not 0, ecFunc only when not empty.
// stop ("stop", between "disable" and "syncEc") is one more than the
// creation's original arguments.
struct OpalEventStreamCreateArgs {
    uint64_t evSrcId = ~uint64_t{0};
    uint64_t ecInstId = ~uint64_t{0};
    const std::vector<std::string>* fields = nullptr;
    std::string ecFunc;
    bool counter = false;
    uint64_t startVal = 0;
    const EventCounterMode* counterMode = nullptr;
    bool disable = false;
    bool stop = false;
    bool syncEc = false;
    const std::map<std::string, OpalValue>* options = nullptr;
    uint64_t minEsId = 0;
    bool isProxy = false;
};

// The requests of the typed calls below, built and not sent, for a caller
// that sends them itself (one that does not wait for the answer).
void beginEventStreamCreate(OpalOutgoingRequest& request, uint64_t target,
                            const OpalEventStreamCreateArgs& args);
void beginEventStreamDestroy(OpalOutgoingRequest& request, uint64_t instId, uint64_t esId);
void beginEventGetEventSource(OpalOutgoingRequest& request, uint64_t instId, const std::string& name);

// Every typed call returns the response's error code (0 on success); with
// throwOnError a failed call throws instead.
class OpalCaller {
public:
    OpalCaller(OpalRequestSender* sender, bool throwOnError);

    bool sendRequest(OpalOutgoingRequest& request);

    OpalErrorCode eventStream_destroy(uint64_t instId, uint64_t esId);
    // out is left untouched when the call fails.
    OpalErrorCode event_getEventSource(uint64_t instId, EventSourceInfo& out, const std::string& name);
    // Builds "eventStream_create" to target in request and sends it; the
    // stream id is stored in esId on success.
    OpalErrorCode eventStream_create(OpalOutgoingRequest& request, uint64_t target, uint64_t& esId,
                                     const OpalEventStreamCreateArgs& args);
    // The same with a request record of its own.
    OpalErrorCode eventStream_create(uint64_t target, uint64_t& esId, const OpalEventStreamCreateArgs& args);
    // "resource_write" to instId with "rscIds", "data" and, when given,
    // "strings", built unless request already holds a message. On success the
    // result's optional "error" words (pairs of rscId and code) go to errors,
    // which stay empty without them.
    OpalErrorCode resource_write(OpalOutgoingRequest& request, uint64_t instId, std::vector<uint64_t>& errors,
                                 const std::vector<uint64_t>& rscIds, const std::vector<uint64_t>& data,
                                 const std::vector<std::string>* strings);
    // The registry's list; with getProperties and a registry that refuses
    // the argument (not thrown, whatever the policy), the list is asked for
    // again and each instance's properties are fetched one by one.
    OpalErrorCode instanceRegistry_getList(std::vector<InstanceInfo>& list, const std::string& prefix,
                                           bool getProperties);

    OpalRequestSender* sender;
    bool throwOnError;

private:
    // Fills each entry's properties through "instance_getProperties"; stops
    // at the first failure.
    OpalErrorCode fetchProperties(std::vector<InstanceInfo>& list);
};

}  // namespace r0main
}  // namespace opal
