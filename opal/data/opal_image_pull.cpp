// The target side of a pulled image: the chunks asked of the calling client
// and the load of the whole image once it has come.
#include "opal/data/opal_data_keys.h"
#include "opal/data/opal_instance_image.h"
#include "opal/instance/opal_error_response.h"

namespace opal {
namespace r0main {

using namespace datakeys;

OpalErrorCode OpalInstanceImage::pullImageData(uint64_t callerId, uint64_t tag, std::vector<uint8_t>& bytes,
                                               std::string& message) {
    bytes.clear();
    std::vector<uint8_t> chunk;
    OpalErrorCode bound = E_ok;
    for (uint64_t position = 0;; position += kImageChunkBytes) {
        const OpalErrorCode code =
            instance_->image_loadDataRead(callerId, chunk, tag, position, kImageChunkBytes, false, message);
        if (code != E_ok) return code;
        // A longer chunk than asked would overlap the next one, and an image
        // without end would exhaust memory: both end the pull.
        if (chunk.size() > kImageChunkBytes || bytes.size() + chunk.size() > maxPulledBytes) {
            bound = E_data_size_error;
            break;
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        if (chunk.size() < kImageChunkBytes) break;
    }
    // The end call lets the client close its file, also after a refusal.
    const OpalErrorCode end = instance_->image_loadDataRead(callerId, chunk, tag, 0, 0, true, message);
    return bound != E_ok ? bound : end;
}

void OpalInstanceImage::image_loadDataPull(OpalReceivedRequest& request) {
    uint64_t tag = 0;
    request.getMandatoryArgU64(kTag, tag);
    std::vector<uint8_t> bytes;
    std::string message;
    const OpalErrorCode code = pullImageData(callerOf(request), tag, bytes, message);
    if (code != E_ok) {
        answerError(*instance_, request, code,
                    failureText(code, message, "Failed to pull data from the caller").c_str());
        return;
    }
    loadImageData(request, bytes);
}

}  // namespace r0main
}  // namespace opal
