#pragma once
// The client side of a pulled image: the files this instance opened for
// other instances to pull, each under its tag, served chunk by chunk through
// image_loadDataRead until the puller ends.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/services/opal_addon_frame.h"

namespace opal {
namespace r0main {

// openImage, the destructor and the handler run on the thread that delivers
// the instance's requests, never at once. No lock.
class OpalInstanceImage_Callback {
public:
    static const OpalAddonFunction<OpalInstanceImage_Callback> kFunctions[1];
    static constexpr uint64_t kNoTag = ~uint64_t{0};

    // Attaches when an instance is given.
    explicit OpalInstanceImage_Callback(OpalInstance* instance = nullptr);
    OpalInstanceImage_Callback(const OpalInstanceImage_Callback&) = delete;
    OpalInstanceImage_Callback& operator=(const OpalInstanceImage_Callback&) = delete;
    // Closes the files still open.
    ~OpalInstanceImage_Callback();

    // Stores the instance, names the logger after it and registers
    // image_loadDataRead.
    void attach(OpalInstance* instance);

    // Opens the file for reading; its tag is its position in the list, never
    // reused. kNoTag when it cannot be opened (nothing changes).
    uint64_t openImage(const std::string& path);
    // Up to size bytes from position into bytes (none at or past the end),
    // then closes the file when end is set. E_io_error for an unknown or
    // closed tag or a refused seek, E_data_size_error for a size above the
    // chunk size of a pull (refused rather than cut, so that a cut chunk is
    // never taken for the image's end).
    OpalErrorCode readImageChunk(uint64_t tag, uint64_t position, uint64_t size, bool end,
                                 std::vector<uint8_t>& bytes);

    OpalLogger logger{""};

private:
    void image_loadDataRead(OpalReceivedRequest& request);

    OpalInstance* instance_ = nullptr;
    // Null once closed.
    std::vector<std::FILE*> files_;
};

}  // namespace r0main
}  // namespace opal
