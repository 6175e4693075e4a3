// The image add-on's loads from a host file and from sent bytes, raw or
// through the component's delegates, and its list of loaded images.
#include "opal/data/opal_instance_image.h"

#include <algorithm>
#include <cstring>

#include "opal/data/opal_data_keys.h"
#include "opal/instance/opal_connection_interface.h"
#include "opal/msg/opal_outgoing_request.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

using namespace datakeys;

namespace {

// The bytes of one raw write: its message, its packed words and the
// failures its answer can list stay within a few times this.
constexpr size_t kRawPieceBytes = 64 * 1024;

// The bytes packed little-endian, eight to a word, the last word padded with
// zeros, into words: on this host, the words are the bytes in order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the words are written as bytes");
void packBytes(const uint8_t* bytes, size_t count, std::vector<uint64_t>& words) {
    words.resize(count / 8 + (count % 8 != 0));
    words.back() = 0;
    std::memcpy(words.data(), bytes, count);
}

void writeImageMetaInfo(OpalWordJsonWriter& writer, const ImageMetaInfo& meta) {
    RecordObjectWriter object(writer);
    object.addString(kPath, meta.path);
    object.add(kInstanceSideFile,
               [&](OpalWordJsonWriter& w) { w.writeValue(OpalValue::fromBool(meta.instanceSideFile)); });
    object.addU64(kInstId, meta.instId);
    if (meta.rawAddr != kAllOnes) object.addU64(kRawAddr, meta.rawAddr);
    if (meta.rawSpaceId != kAllOnes) object.addU64(kRawSpaceId, meta.rawSpaceId);
}

// The code of the first failed element in a write's error list (an address,
// then a code, for each element), E_ok for an empty list. Only those two
// words are read of the list our own memory_write gives: a piece over a
// hole lists 128 K of them.
OpalErrorCode firstFailedElementCode(OpalWordJsonReader& reader) {
    const auto code = [](uint64_t word) { return static_cast<OpalErrorCode>(static_cast<int32_t>(word)); };
    const OpalWordJsonReader list = reader.readRawValue();
    const uint64_t* const at = list.getPosition();
    if (wordjson::topByte(*at) == wordjson::topByte(wordjson::kU64ArrayHeader)) {
        const uint64_t count = *at & wordjson::kLow56;
        reader.skipValue();
        return count >= 2 ? code(at[2]) : E_ok;
    }
    std::vector<uint64_t> errors;
    reader.readU64Array(errors);
    return errors.size() >= 2 ? code(errors[1]) : E_ok;
}

// What a listed image keeps beside its path: its entry and the list's spare
// room for it.
constexpr uint64_t kListedBytes = 256;

}  // namespace

uint64_t OpalInstanceImage::callerOf(const OpalReceivedRequest& request) {
    return request.isNotification() ? 0 : request.getRequestId() >> 32;
}

OpalInstanceImage::OpalInstanceImage(OpalInstance* instance) {
    if (instance) attach(instance);
}

void OpalInstanceImage::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceImage");
}

void OpalInstanceImage::setLoadImageFileDelegate(void* object, LoadImageFileDelegate::Function function) {
    loadFileDelegate_.set(object, function);
}

void OpalInstanceImage::setLoadImageDataDelegate(void* object, LoadImageDataDelegate::Function function) {
    loadDataDelegate_.set(object, function);
}

OpalInstanceImage::LoadKind OpalInstanceImage::readRawTarget(OpalReceivedRequest& request,
                                                             ImageMetaInfo& meta) {
    const bool hasAddr = request.getArgU64(kRawAddr, meta.rawAddr);
    const bool hasSpace = request.getArgU64(kRawSpaceId, meta.rawSpaceId);
    if (hasAddr != hasSpace) {
        answerError(*instance_, request, E_missing_mandatory_argument,
                    "Both rawAddr and rawSpaceId must be specified");
        return LoadKind::Refused;
    }
    return hasAddr ? LoadKind::Raw : LoadKind::Format;
}

void OpalInstanceImage::image_loadFile(OpalReceivedRequest& request) {
    // Between the load's pieces, and while it waits for what listing the
    // image asks, the thread serves the others; what the loading connection
    // sends meanwhile waits until the load is answered, as it came after.
    const OpalImageLoadTurn turn(instance_->connectionInterface, request.getMessage());
    if (turn.deferred()) return;
    ImageMetaInfo meta;
    meta.instanceSideFile = true;
    meta.instId = callerOf(request);
    request.getMandatoryArg(kPath, meta.path);
    const LoadKind kind = readRawTarget(request, meta);
    OpalConnectionBudget::Share share;
    if (kind == LoadKind::Refused || !admit(request, meta, share)) return;
    if (kind == LoadKind::Raw) {
        // Read a piece at a time as it is written: the file, up to 1 GiB,
        // is never held whole.
        ImageFile file;
        OpalErrorCode code = file.open(meta.path);
        std::vector<uint8_t> piece;
        RawWrite written;
        if (code == E_ok) {
            written = writeRawData(
                file.size(),
                [&](size_t count) -> const uint8_t* {
                    piece.resize(count);
                    code = file.read(piece.data(), count);
                    return code == E_ok ? piece.data() : nullptr;
                },
                meta.rawAddr, meta.rawSpaceId);
        }
        if (code != E_ok) {
            answerError(*instance_, request, code, ("Failed to read file '" + meta.path + "'").c_str());
            return;
        }
        record(request, std::move(meta), std::move(share));
        answerRawWrite(request, written);
        return;
    }
    const OpalErrorCode code = loadFileDelegate_(meta.path);
    if (code != E_ok) {
        answerError(*instance_, request, code,
                    ("Failed to load image from file '" + meta.path + "'").c_str());
        return;
    }
    record(request, std::move(meta), std::move(share));
    answerNull(*instance_, request);
}

void OpalInstanceImage::image_loadData(OpalReceivedRequest& request) {
    // Deferred before its bytes are read: it may be delivered again.
    const OpalImageLoadTurn turn(instance_->connectionInterface, request.getMessage());
    if (turn.deferred()) return;
    std::vector<uint8_t> bytes;
    request.getMandatoryArgWith(kData, bytes, [](OpalWordJsonReader& reader, std::vector<uint8_t>& out) {
        reader.readByteArray(out);
    });
    loadBytes(request, bytes);
}

void OpalInstanceImage::loadImageData(OpalReceivedRequest& request, const std::vector<uint8_t>& bytes) {
    // A pull's load, in the continuation of its last chunk: with no delivery
    // of it to defer, it starts a load, or runs within the one that runs.
    const OpalImageLoadTurn turn(instance_->connectionInterface, request.getMessage());
    loadBytes(request, bytes);
}

void OpalInstanceImage::loadBytes(OpalReceivedRequest& request, const std::vector<uint8_t>& bytes) {
    ImageMetaInfo meta;
    meta.instId = callerOf(request);
    request.getArgString(kPath, meta.path);
    const LoadKind kind = readRawTarget(request, meta);
    OpalConnectionBudget::Share share;
    if (kind == LoadKind::Refused || !admit(request, meta, share)) return;
    if (kind == LoadKind::Raw) {
        size_t taken = 0;
        const RawWrite written = writeRawData(
            bytes.size(),
            [&](size_t count) {
                const uint8_t* piece = bytes.data() + taken;
                taken += count;
                return piece;
            },
            meta.rawAddr, meta.rawSpaceId);
        record(request, std::move(meta), std::move(share));
        answerRawWrite(request, written);
        return;
    }
    const OpalErrorCode code = loadDataDelegate_(bytes);
    if (code != E_ok) {
        answerError(*instance_, request, code, "Failed to load image from data");
        return;
    }
    record(request, std::move(meta), std::move(share));
    answerNull(*instance_, request);
}

OpalInstanceImage::RawWrite OpalInstanceImage::writeRawData(uint64_t size, const RawPieces& pieces,
                                                            uint64_t rawAddr, uint64_t rawSpaceId) {
    // Nothing to write: the load succeeds without a memory_write. Every
    // piece is written whatever the pieces before it came to, as one write
    // of the whole image would try every byte; the answer is the first
    // failure's code.
    // A refusal that would meet every later piece as well ends the load: an
    // unknown space, whatever the address, and an address out of range
    // above one that was in range, as the pieces' addresses only grow.
    std::vector<uint64_t> words;
    PieceWrite first;
    bool someWritten = false;
    bool inRange = false;
    for (uint64_t done = 0; done < size; done += kRawPieceBytes) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kRawPieceBytes, size - done));
        const uint8_t* const piece = pieces(count);
        if (!piece) {
            if (first.code == E_ok) return {E_io_error, "Failed to read the image"};
            break;
        }
        const uint64_t address = rawAddr + done;
        const PieceWrite written = writeRawPiece(piece, count, address, rawSpaceId, words);
        someWritten = someWritten || !written.refused;
        if (first.code == E_ok) first = written;
        if (written.refused && written.code == E_unknown_memory_space_id) break;
        const bool outOfRange = written.refused && written.code == E_address_out_of_range;
        if (outOfRange && inRange && address > rawAddr) break;
        inRange = inRange || !outOfRange;
    }
    if (first.code == E_ok) return {};
    // A load whose every piece was refused wrote nothing.
    return {first.code, someWritten ? "Failed to write all the data in memory" : "Failed to write memory"};
}

OpalInstanceImage::PieceWrite OpalInstanceImage::writeRawPiece(const uint8_t* bytes, size_t count,
                                                               uint64_t address, uint64_t rawSpaceId,
                                                               std::vector<uint64_t>& words) {
    OpalOutgoingRequest write;
    write.beginRequest("memory_write", instance_->getInstId());
    OpalWordJsonObjectWriter& params = write.getParams();
    params.addU64(kSpaceId, rawSpaceId);
    params.addU64(kAddress, address);
    params.addU64(kByteWidth, 1);
    params.addU64(kCount, count);
    params.getWriter()->writeKey(kData);
    packBytes(bytes, count, words);
    writeU64Array(*params.getWriter(), words);
    params.countMember();
    if (!instance_->sendRequest(write, OpalRequestChannel::Event)) return {write.errorCode, true};
    OpalWordJsonObjectReader result = write.result.beginObject();
    OpalErrorCode code = E_ok;
    readOptionalMember(result, kError, [&](OpalWordJsonReader& r) { code = firstFailedElementCode(r); });
    return {code, false};
}

void OpalInstanceImage::answerRawWrite(OpalReceivedRequest& request, const RawWrite& written) {
    if (written.code == E_ok)
        answerNull(*instance_, request);
    else
        answerError(*instance_, request, written.code, written.text);
}

bool OpalInstanceImage::admit(OpalReceivedRequest& request, const ImageMetaInfo& meta,
                              OpalConnectionBudget::Share& share) {
    if (request.namesNoCaller()) return true;
    OpalConnectionBudget::Refusal refusal;
    if (takeForOrigin(request.origin(), meta.path.size() + kListedBytes, share, refusal)) return true;
    answerError(*instance_, request, E_unsupported_argument_value,
                ("path: the images listed for a connection keep at most " + std::to_string(refusal.limit) +
                 " bytes with its other holdings; " + std::to_string(refusal.left) + " are left")
                    .c_str());
    return false;
}

void OpalInstanceImage::record(OpalReceivedRequest& request, ImageMetaInfo meta,
                               OpalConnectionBudget::Share share) {
    if (request.namesNoCaller()) return;
    if (request.origin() && !watchingOwners_) {
        watchingOwners_ = true;
        instance_->addInstanceRemovedCallback([this](uint64_t instId) {
            if (countedBy_.count(instId) == 0) return;
            eraseListed(
                [&](const Listed& listed) { return listed.share.counted() && listed.meta.instId == instId; });
        });
    }
    // Listed for its instance, which may have left while the image loaded.
    if (!instance_->holdsWatchedInstance(request, meta.instId)) return;
    if (share.counted()) ++countedBy_[meta.instId];
    metaInfo_.push_back(Listed{std::move(meta), request.owner(), std::move(share)});
}

void OpalInstanceImage::eraseListed(const std::function<bool(const Listed&)>& erased) {
    // remove_if asks each entry once.
    const auto taken = [&](const Listed& listed) {
        if (!erased(listed)) return false;
        if (listed.share.counted()) {
            const auto counted = countedBy_.find(listed.meta.instId);
            if (--counted->second == 0) countedBy_.erase(counted);
        }
        return true;
    };
    metaInfo_.erase(std::remove_if(metaInfo_.begin(), metaInfo_.end(), taken), metaInfo_.end());
}

std::vector<ImageMetaInfo> OpalInstanceImage::metaInfoList() const {
    std::vector<ImageMetaInfo> list;
    for (const Listed& listed : metaInfo_) list.push_back(listed.meta);
    return list;
}

void OpalInstanceImage::image_getMetaInfoList(OpalReceivedRequest& request) {
    std::vector<const Listed*> own;
    for (const Listed& listed : metaInfo_)
        if (request.mayTouch(listed.owner)) own.push_back(&listed);
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) {
        writeRecordArray(out, own, [](OpalWordJsonWriter& w, const Listed* listed) {
            writeImageMetaInfo(w, listed->meta);
        });
    });
}

void OpalInstanceImage::image_clearMetaInfoList(OpalReceivedRequest& request) {
    eraseListed([&](const Listed& listed) { return request.mayTouch(listed.owner); });
    answerNull(*instance_, request);
}

}  // namespace r0main
}  // namespace opal
