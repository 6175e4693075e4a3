/*
 * Serves open files chunk by chunk in answer to requests. openImage puts a stream into files_ and
 * hands out its index as the tag; image_loadDataRead brings that tag back with a position and a
 * size, readImageChunk seeks and reads, and the bytes go into the answer. A closed file leaves a
 * null slot rather than a gap, so the other tags keep their meaning. An instance must be attached
 * before a request is handled, since the handler answers through instance_.
 */
#include "opal/data/opal_instance_image_callback.h"

#include <limits>

#include <sys/types.h>
#include <unistd.h>

#include "opal/data/opal_data_keys.h"
#include "opal/data/opal_instance_image.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

using namespace datakeys;

// The adjacent literals join into one JSON object, so quotes, commas and braces must balance
// across the pieces. The argument names must match the keys the handler reads.
const OpalAddonFunction<OpalInstanceImage_Callback> OpalInstanceImage_Callback::kFunctions[1] = {
    {"image_loadDataRead", &OpalInstanceImage_Callback::image_loadDataRead,
     R"({"description":"Reads and returns a chunk of data. A chunk may be read in any order and more than )"
     R"(once; a position at or past the end of the image reads no bytes.",)"
     R"("args":{)"
     R"("end":{"type":"Boolean","optional":true,"description":"The last call for the tag: its file is closed )"
     R"(after this read."},)"
     R"("instId":{"type":"NumberU64","description":"Id of the instance."},)"
     R"("position":{"type":"NumberU64","description":"Offset of the chunk in the image."},)"
     R"("size":{"type":"NumberU64","description":"The most bytes to return, at most 0x100000."},)"
     R"("tag":{"type":"NumberU64","description":"The tag the caller gave with image_loadDataPull()."}},)"
     R"("errors":["E_unknown_instance_id","E_io_error","E_operation_interrupted"],)"
     R"("retval":{"type":"ImageReadResult","description":"The bytes read, possibly none."}})"},
};

OpalInstanceImage_Callback::OpalInstanceImage_Callback(OpalInstance* instance) {
    if (instance) attach(instance);
}

OpalInstanceImage_Callback::~OpalInstanceImage_Callback() {
    for (std::FILE* file : files_) {
        if (file) std::fclose(file);
    }
}

void OpalInstanceImage_Callback::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceImage_Callback");
}

uint64_t OpalInstanceImage_Callback::openImage(const std::string& path) {
    const int fd = openRegularImageFile(path);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        // fdopen takes over the descriptor only on success; after a failure it is still ours to
        // close.
        if (fd >= 0) ::close(fd);
        return kNoTag;
    }
    files_.push_back(file);
    return files_.size() - 1;
}

OpalErrorCode OpalInstanceImage_Callback::readImageChunk(uint64_t tag, uint64_t position, uint64_t size,
                                                         bool end, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (tag >= files_.size() || !files_[tag]) return E_io_error;
    // A reference to the slot, not a copy: the null stored after closing must land in files_,
    // where later reads and the destructor test for it.
    std::FILE*& file = files_[tag];
    if (size > kImageChunkBytes) return E_data_size_error;
    if (size != 0) {
        // off_t is signed, so a larger position would turn negative in the cast.
        if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) ||
            ::fseeko(file, static_cast<off_t>(position), SEEK_SET) != 0)
            return E_io_error;
        bytes.resize(size);
        // Shrinks to what fread delivered: 64 bytes asked at position 100 of a 120-byte file leave
        // 20.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    // Reached with size 0 too, so a puller can close without reading; the error returns above
    // leave the file open.
    if (end) {
        std::fclose(file);
        file = nullptr;
    }
    return E_ok;
}

void OpalInstanceImage_Callback::image_loadDataRead(OpalReceivedRequest& request) {
    uint64_t tag = 0;
    uint64_t position = 0;
    uint64_t size = 0;
    bool end = false;
    request.getMandatoryArgU64(kTag, tag);
    request.getMandatoryArgU64(kPosition, position);
    request.getMandatoryArgU64(kSize, size);
    request.getArgBool(kEnd, end);
    std::vector<uint8_t> bytes;
    const OpalErrorCode code = readImageChunk(tag, position, size, end, bytes);
    answerDelegateResult(*instance_, request, code, "Failed to read data", [&](OpalWordJsonWriter& out) {
        RecordObjectWriter(out).add(
            kData, [&](OpalWordJsonWriter& w) { w.writeValue(OpalValue::fromByteArray(bytes)); });
    });
}

}  // namespace r0main
}  // namespace opal
