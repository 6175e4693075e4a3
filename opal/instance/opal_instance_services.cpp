/*
 * Gathers calls made on behalf of an OpalInstance. The free functions simply forward to the
 * instance's own members, while image_loadDataRead builds its request by hand, sends it through
 * reportingCaller and hands back the error code and message.
 */
#include "opal/instance/opal_instance_services.h"

#include "opal/core/opal_key.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

OpalErrorCode writeEventStreamCreateArgs(OpalInstance& instance, uint64_t target, uint64_t& esId,
                                         const OpalEventStreamCreateArgs& args) {
    return instance.throwingCaller.eventStream_create(target, esId, args);
}

void callSemihostingHandler(OpalInstance& instance) {
    instance.processPendingMessages();
}

namespace {

constexpr OpalPreEncodedKey kImageTagKey("tag");
constexpr OpalPreEncodedKey kImagePositionKey("position");
constexpr OpalPreEncodedKey kImageSizeKey("size");
constexpr OpalPreEncodedKey kImageEndKey("end");
constexpr OpalPreEncodedKey kImageDataKey("data");

}  // namespace

// Reads image data through the given instance; bytes is filled only when the request succeeds, so
// check the returned code first. Unlike requestSimulationTime, nothing is caught here: an
// OpalErrorException from sending or reading reaches the caller, and message is then left as it
// was.
OpalErrorCode OpalInstance::image_loadDataRead(uint64_t instId, std::vector<uint8_t>& bytes, uint64_t tag,
                                               uint64_t position, uint64_t size, bool end,
                                               std::string& message) {
    OpalOutgoingRequest request;
    request.beginRequest("image_loadDataRead", instId);
    OpalWordJsonObjectWriter& params = request.getParams();
    params.addU64(kImageTagKey, tag);
    params.addU64(kImagePositionKey, position);
    params.addU64(kImageSizeKey, size);
    // False is expressed by leaving the member out.
    if (end) params.addBool(kImageEndKey, true);
    if (reportingCaller.sendRequest(request)) {
        OpalWordJsonObjectReader result = request.result.beginObject();
        readMandatoryMember(result, kImageDataKey,
                            [&](OpalWordJsonReader& reader) { reader.readByteArray(bytes); });
    }
    // Copied on success as well, so text from an earlier call does not linger.
    message = request.errorMessage;
    return request.errorCode;
}

}  // namespace r0main
}  // namespace opal
