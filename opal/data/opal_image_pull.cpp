// The target side of a pulled image: the chunks asked of the calling client
// and the load of the whole image once it has come.
#include <algorithm>

#include "opal/data/opal_data_keys.h"
#include "opal/data/opal_instance_image.h"

namespace opal {
namespace r0main {

using namespace datakeys;

OpalErrorCode OpalInstanceImage::pullImageData(uint64_t callerId, uint64_t tag, std::vector<uint8_t>& bytes,
                                               const OpalRequestOrigin* origin) {
    bytes.clear();
    std::vector<uint8_t> chunk;
    OpalErrorCode bound = E_ok;
    // The image as it grows, and the chunk, in the budget of the connection
    // that asked for the pull.
    OpalConnectionBudget::Share held;
    OpalConnectionBudget::Refusal refusal;
    takeForOrigin(origin, 0, held, refusal);
    for (uint64_t position = 0;; position += kImageChunkBytes) {
        const OpalErrorCode code =
            instance_->image_loadDataRead(callerId, chunk, tag, position, kImageChunkBytes, false);
        if (code != E_ok) return code;
        // A longer chunk than asked would overlap the next one, and an image
        // without end would exhaust memory: both end the pull.
        // The image grows to twice its room, or to what the budget leaves.
        const size_t size = bytes.size() + chunk.size();
        const size_t room = std::max(size, std::min<size_t>(2 * bytes.capacity(), maxPulledBytes));
        if (chunk.size() > kImageChunkBytes || size > maxPulledBytes ||
            !held.resize(std::max<size_t>(size, bytes.capacity()) + chunk.capacity(),
                         std::max<size_t>(room, bytes.capacity()) + chunk.capacity())) {
            bound = E_data_size_error;
            break;
        }
        if (size > bytes.capacity()) bytes.reserve(held.bytes() - chunk.capacity());
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        if (chunk.size() < kImageChunkBytes) break;
    }
    // The end call lets the client close its file, also after a refusal.
    const OpalErrorCode end = instance_->image_loadDataRead(callerId, chunk, tag, 0, 0, true);
    return bound != E_ok ? bound : end;
}

void OpalInstanceImage::image_loadDataPull(OpalReceivedRequest& request) {
    uint64_t tag = 0;
    request.getMandatoryArgU64(kTag, tag);
    std::vector<uint8_t> bytes;
    const OpalErrorCode code = pullImageData(callerOf(request), tag, bytes, request.origin());
    if (code != E_ok) {
        answerError(*instance_, request, code, "Failed to pull data from the caller");
        return;
    }
    loadImageData(request, bytes);
}

}  // namespace r0main
}  // namespace opal
