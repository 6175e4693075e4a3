#pragma once
// The image add-on: software images loaded into a component from a file on
// the simulation host, from bytes sent with the request, or from bytes
// pulled from the calling client chunk by chunk. Raw images go through the
// instance's own memory_write; formats are the component's, through two
// delegates. The add-on lists the images loaded since the list was cleared.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "opal/instance/opal_instance.h"
#include "opal/msg/opal_connection_budget.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_received_request.h"
#include "opal/services/opal_addon_frame.h"
#include "opal/services/opal_delegate.h"

namespace opal {
namespace r0main {

struct ImageMetaInfo {
    // The file's path, or the client's path hint (empty when none).
    std::string path;
    bool instanceSideFile = false;
    // The instance that asked for the load; 0 for a notification.
    uint64_t instId = 0;
    // All ones for a format load.
    uint64_t rawAddr = ~uint64_t{0};
    uint64_t rawSpaceId = ~uint64_t{0};
};

// (path): loads a file of a format the component knows.
using LoadImageFileDelegate = OpalDelegate<const std::string&>;
// (bytes): loads an image of a format the component knows.
using LoadImageDataDelegate = OpalDelegate<const std::vector<uint8_t>&>;

// The largest image loaded from a file or pulled from a client.
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;
// The chunk size of a pull: every request of the target asks for this many
// bytes, and no client answers more.
constexpr uint64_t kImageChunkBytes = 0x100000;

// Opens the regular file `path` for reading without waiting on it: a FIFO,
// a device or a folder is refused before a read could block, never end or
// fail. The descriptor (close-on-exec), or -1.
int openRegularImageFile(const std::string& path);

// A regular image file read in pieces, in order: opened without blocking,
// its size taken once, closed when it goes.
class ImageFile {
public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    ~ImageFile();

    // E_error_opening_file when it cannot be opened or is no regular file,
    // E_data_size_error above kMaxImageBytes.
    OpalErrorCode open(const std::string& path);
    uint64_t size() const { return size_; }
    // Its next count bytes; E_io_error when fewer arrive.
    OpalErrorCode read(uint8_t* piece, size_t count);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Reads a whole regular file into bytes (emptied first), with the codes of
// ImageFile; nothing is read above kMaxImageBytes, and bytes is emptied
// when fewer bytes arrive than its size.
OpalErrorCode readImageFile(const std::string& path, std::vector<uint8_t>& bytes);

// Filled by the component before requests arrive; the handlers run on the
// thread that delivers the instance's requests. No lock. An image listed for
// a debugger of another process counts its path in that connection's budget
// and leaves the list when the instance that loaded it goes; only that
// connection lists or clears it.
class OpalInstanceImage {
public:
    static const OpalAddonFunction<OpalInstanceImage> kFunctions[5];

    // Attaches when an instance is given.
    explicit OpalInstanceImage(OpalInstance* instance = nullptr);
    OpalInstanceImage(const OpalInstanceImage&) = delete;
    OpalInstanceImage& operator=(const OpalInstanceImage&) = delete;

    // Stores the instance, names the logger after it and registers the five
    // functions.
    void attach(OpalInstance* instance);

    void setLoadImageFileDelegate(void* object, LoadImageFileDelegate::Function function);
    void setLoadImageDataDelegate(void* object, LoadImageDataDelegate::Function function);

    // Reads path, rawAddr and rawSpaceId from the request and loads bytes
    // raw or through the load-data delegate; answers the request. One load
    // at a time on the thread (OpalConnectionInterface::beginImageLoad): a
    // connection's request that finds one running waits for it.
    void loadImageData(OpalReceivedRequest& request, const std::vector<uint8_t>& bytes);
    // What a raw load's write came to: E_ok, or the code and text to answer.
    struct RawWrite {
        OpalErrorCode code = E_ok;
        const char* text = "";
    };
    // The next count bytes of a raw load, or null when they cannot be had.
    using RawPieces = std::function<const uint8_t*(size_t count)>;
    // Writes size bytes, taken from pieces, at rawAddr of rawSpaceId through
    // the own instance's memory_write (byte width 1, no attributes), a
    // piece of at most 64 KiB at a time, so that what the load and its
    // writes' answers take beside the image is bounded whatever its size
    // and however many of its elements fail. Every piece is written, also
    // after one that failed; it stops only at a piece that cannot be had.
    // The load is listed, failed or not, before
    // it is answered with answerRawWrite, so that the caller's next request
    // finds it.
    RawWrite writeRawData(uint64_t size, const RawPieces& pieces, uint64_t rawAddr, uint64_t rawSpaceId);
    void answerRawWrite(OpalReceivedRequest& request, const RawWrite& written);
    // Every image listed, whoever loaded it.
    std::vector<ImageMetaInfo> metaInfoList() const;

    // The largest image a pull takes.
    uint64_t maxPulledBytes = kMaxImageBytes;

    OpalLogger logger{""};

private:
    void image_loadFile(OpalReceivedRequest& request);
    void image_loadData(OpalReceivedRequest& request);
    void image_getMetaInfoList(OpalReceivedRequest& request);
    void image_clearMetaInfoList(OpalReceivedRequest& request);
    void image_loadDataPull(OpalReceivedRequest& request);
    // loadImageData within the load's turn.
    void loadBytes(OpalReceivedRequest& request, const std::vector<uint8_t>& bytes);
    // What one piece's memory_write came to: E_ok, the code of its first
    // failed element, or the code of the write refused whole.
    struct PieceWrite {
        OpalErrorCode code = E_ok;
        bool refused = false;
    };
    PieceWrite writeRawPiece(const uint8_t* bytes, size_t count, uint64_t address, uint64_t rawSpaceId,
                             std::vector<uint64_t>& words);
    // A pull asks the caller for the image in chunks of kImageChunkBytes,
    // each once the one before has come, then ends it and answers with the
    // failing call's code, or the end call's. An image beyond
    // maxPulledBytes, or a chunk longer than asked, ends the pull with
    // E_data_size_error, and so do bytes past the budget of the asking
    // connection, in which they count while the pull lasts.
    struct Pull;
    void pullChunk(const std::shared_ptr<Pull>& pull);
    void endPull(const std::shared_ptr<Pull>& pull);

    // The instance that sent the request: the top half of its id, 0 for a
    // notification.
    static uint64_t callerOf(const OpalReceivedRequest& request);

    // One image of the list, with the connection whose request loaded it
    // (0 for the process) and what it takes of that connection's budget.
    struct Listed {
        ImageMetaInfo meta;
        uint64_t owner;
        OpalConnectionBudget::Share share;
    };
    // Takes what listing meta will keep from the request's connection into
    // share; false, with the request answered, past the budget.
    bool admit(OpalReceivedRequest& request, const ImageMetaInfo& meta, OpalConnectionBudget::Share& share);
    // Lists meta for the request's connection. A notification from another
    // process is not listed: no instance of it would take it away.
    void record(OpalReceivedRequest& request, ImageMetaInfo meta, OpalConnectionBudget::Share share);
    // Takes the listed images that erased picks off the list, and their
    // counts off countedBy_.
    void eraseListed(const std::function<bool(const Listed&)>& erased);
    // What rawAddr and rawSpaceId ask for.
    enum class LoadKind { Refused, Raw, Format };
    // Reads rawAddr and rawSpaceId into meta; a lone one is answered and
    // Refused.
    LoadKind readRawTarget(OpalReceivedRequest& request, ImageMetaInfo& meta);

    OpalInstance* instance_ = nullptr;
    std::vector<Listed> metaInfo_;
    // The images listed in a connection's budget, by the instance that
    // loaded them: an instance that goes having listed none costs no walk of
    // the others' list.
    std::unordered_map<uint64_t, size_t> countedBy_;
    bool watchingOwners_ = false;
    LoadImageFileDelegate loadFileDelegate_;
    LoadImageDataDelegate loadDataDelegate_;
};

}  // namespace r0main
}  // namespace opal
