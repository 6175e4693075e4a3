/*
 * Fetches lists of records from a received request by handing it a function that reads the whole
 * list, so the request deals with the argument and the record readers with the elements.
 */
#include "opal/records/opal_record_arguments.h"

#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_record_keys.h"

namespace opal {
namespace r0main {

void getEventRecords(OpalReceivedRequest& request, const OpalPreEncodedKey& key,
                     std::vector<EventData>& out) {
    request.getMandatoryArgWith(key, out, readEventDataList);
}

void getEventStreamInfos(OpalReceivedRequest& request, std::vector<EventStreamInfo>& out, uint64_t maxCount) {
    const RecordCountLimit limit{maxCount, "Too many event streams for one event buffer"};
    request.getMandatoryArgWith(recordkeys::kEventStreamInfos, out,
                                [&limit](OpalWordJsonReader& reader, std::vector<EventStreamInfo>& list) {
                                    // The limit is tested before the list is resized, so a huge
                                    // claimed count allocates nothing. With the default limit,
                                    // 65536 elements pass and 65537 throw.
                                    readRecordArray(reader, list, readEventStreamInfo, &limit);
                                });
}

}  // namespace r0main
}  // namespace opal
