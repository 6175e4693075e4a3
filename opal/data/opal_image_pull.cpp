// The target side of a pulled image: the chunks asked of the calling client
// and the load of the whole image once it has come. Each chunk is asked for
// when the one before has come: the thread that serves the instance never
// waits for the client.
#include <algorithm>
#include <memory>

#include "opal/data/opal_data_keys.h"
#include "opal/data/opal_instance_image.h"
#include "opal/instance/opal_error_response.h"
#include "opal/instance/opal_held_request.h"

namespace opal {
namespace r0main {

using namespace datakeys;

namespace {

constexpr const char* kPullFailedText = "Failed to pull data from the caller";

}  // namespace

// A pull under way: the request that asked for it and what has come.
struct OpalInstanceImage::Pull {
    OpalHeldRequest request;
    uint64_t callerId;
    uint64_t tag;
    std::vector<uint8_t> bytes = {};
    // The image as it grows, in the budget of the connection that asked.
    OpalConnectionBudget::Share held = {};
    // E_data_size_error once the image went beyond what a pull takes.
    OpalErrorCode bound = E_ok;
};

void OpalInstanceImage::image_loadDataPull(OpalReceivedRequest& request) {
    uint64_t tag = 0;
    request.getMandatoryArgU64(kTag, tag);
    // Pulled from its caller, which a connection's notification does not name.
    if (request.namesNoCaller()) return;
    std::shared_ptr<Pull> pull;
    try {
        pull = std::make_shared<Pull>(Pull{OpalHeldRequest(request), callerOf(request), tag});
    } catch (const OpalErrorException&) {
        // Its caller's budget has no room left for the request while it pulls.
        answerError(*instance_, request, E_data_size_error, kPullFailedText);
        return;
    }
    OpalConnectionBudget::Refusal refusal;
    takeForOrigin(request.origin(), 0, pull->held, refusal);
    pullChunk(pull);
}

void OpalInstanceImage::pullChunk(const std::shared_ptr<Pull>& pull) {
    instance_->image_loadDataRead(
        pull->callerId, pull->tag, pull->bytes.size(), kImageChunkBytes, false,
        [this, pull](OpalOutgoingRequest& answer) {
            instance_->functionDecoder.resume(pull->request, [&](OpalReceivedRequest& request) {
                if (answer.errorCode != E_ok) {
                    answerError(*instance_, request, answer.errorCode,
                                failureText(answer.errorCode, answer.errorMessage, kPullFailedText).c_str());
                    return;
                }
                std::vector<uint8_t> chunk;
                OpalInstance::readLoadedData(answer, chunk);
                // A longer chunk than asked would overlap the next one, and an
                // image without end would exhaust memory: both end the pull.
                // The image grows to twice its room, or to what the budget leaves.
                std::vector<uint8_t>& bytes = pull->bytes;
                const size_t size = bytes.size() + chunk.size();
                const size_t room = std::max(size, std::min<size_t>(2 * bytes.capacity(), maxPulledBytes));
                if (chunk.size() > kImageChunkBytes || size > maxPulledBytes ||
                    !pull->held.resize(std::max<size_t>(size, bytes.capacity()) + chunk.capacity(),
                                       std::max<size_t>(room, bytes.capacity()) + chunk.capacity())) {
                    pull->bound = E_data_size_error;
                    endPull(pull);
                    return;
                }
                if (size > bytes.capacity()) bytes.reserve(pull->held.bytes() - chunk.capacity());
                bytes.insert(bytes.end(), chunk.begin(), chunk.end());
                if (chunk.size() < kImageChunkBytes)
                    endPull(pull);
                else
                    pullChunk(pull);
            });
        });
}

void OpalInstanceImage::endPull(const std::shared_ptr<Pull>& pull) {
    // The end call lets the client close its file, also after a refusal.
    instance_->image_loadDataRead(
        pull->callerId, pull->tag, 0, 0, true, [this, pull](OpalOutgoingRequest& answer) {
            instance_->functionDecoder.resume(pull->request, [&](OpalReceivedRequest& request) {
                std::vector<uint8_t> ignored;
                if (answer.errorCode == E_ok) OpalInstance::readLoadedData(answer, ignored);
                const OpalErrorCode code = pull->bound != E_ok ? pull->bound : answer.errorCode;
                if (code != E_ok) {
                    answerError(*instance_, request, code,
                                failureText(code, answer.errorMessage, kPullFailedText).c_str());
                    return;
                }
                loadImageData(request, pull->bytes);
            });
        });
}

}  // namespace r0main
}  // namespace opal
