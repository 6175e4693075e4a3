#pragma once
// Arguments of received requests that hold lists of records: the events of
// an event-buffer callback and the stream settings of a new event buffer.
// Both are mandatory: absent, or with an element that lacks a mandatory
// member, they throw OpalErrorUnknownMember re-coded
// E_missing_mandatory_argument ("Missing mandatory argument.", the data
// naming the absent member); a value of the wrong type anywhere inside
// throws OpalErrorTypeMismatch re-coded E_argument_type_mismatch, the data
// naming the argument.

#include <cstdint>
#include <vector>

#include "opal/core/opal_key.h"
#include "opal/msg/opal_received_request.h"
#include "opal/records/opal_event_data.h"
#include "opal/records/opal_event_stream_info.h"

namespace opal {
namespace r0main {

// An Array of events under key.
void getEventRecords(OpalReceivedRequest& request, const OpalPreEncodedKey& key, std::vector<EventData>& out);
// As many esIds as one source instance hands out.
constexpr uint64_t kMaxEventStreamInfos = 65536;
// The Array "eventStreamInfos", each element read with readEventStreamInfo.
// An Array that claims more than maxCount elements throws
// E_unsupported_argument_value "Too many event streams for one event
// buffer" before the list is sized.
void getEventStreamInfos(OpalReceivedRequest& request, std::vector<EventStreamInfo>& out,
                         uint64_t maxCount = kMaxEventStreamInfos);

}  // namespace r0main
}  // namespace opal
