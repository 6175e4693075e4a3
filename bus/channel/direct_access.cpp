/*
 * Asks the bus for a direct pointer to the storage behind an address and turns the answer into a
 * result the caller can keep. The request travels through the same channel caches as an ordinary
 * access, so it can create a route that stays cached, and the grant comes back in the request
 * record. A granted and a refused request both fill in the whole result; the return value tells
 * them apart.
 */
#include "bus/channel/direct_access.h"

namespace qfx {

namespace {

// The range a result may speak for: the grant, cut to the metadata view's
// range when both are non-empty.
AddressRange directAccessRange(const RequestRecord& request) {
    if (!request.directWanted) return {};
    const AddressRange view{request.metadata.first, request.metadata.last};
    if (request.granted.empty()) return view;
    if (view.empty()) return request.granted;
    return loom::intersect(request.granted, view);
}

}  // namespace

bool fillDirectAccessResult(bool forRead, Tx_Result response, const RequestRecord& request,
                            DirectAccessResult* result) {
    const AddressRange range = directAccessRange(request);
    // Read storage is handed out through the same pointer; `access` says
    // that it must not be written.
    uint8_t* const own = forRead ? const_cast<uint8_t*>(request.readStorage) : request.writeStorage;
    const bool otherToo = forRead ? request.writeStorage != nullptr : request.readStorage != nullptr;
    const uint32_t ownAccess = forRead ? DirectAccessResult::READ : DirectAccessResult::WRITE;

    // Set before the outcome is known, so a refusal also reports the addresses it speaks for.
    result->first = range.first;
    result->last = range.last;
    if (own != nullptr && !range.empty() && response.isOK()) {
        // The storage pointer belongs to the grant's first address, so a cut at the front must
        // move it: a grant from 0x1000 cut to start at 0x2000 yields own + 0x1000.
        result->pointer = own + (range.first - request.granted.first);
        result->access = otherToo ? DirectAccessResult::READ_WRITE : ownAccess;
        result->readLatency = request.readLatency;
        result->writeLatency = request.writeLatency;
        return true;
    }
    result->pointer = nullptr;
    // Without a pointer, the access kind comes from the grant flag, not from which storage
    // pointers are set.
    result->access = request.grantFlag == 1 ? DirectAccessResult::READ_WRITE : ownAccess;
    result->readLatency = 0;
    result->writeLatency = 0;
    return false;
}

bool requestDirectAccessThroughMaps(const BusMasterChannels& busMaster, bool forRead,
                                    const TransactionAttributes& attributes, RequestContext& context,
                                    uint64_t address, DirectAccessResult* result,
                                    UserPayloadBase* extension) {
    RequestRecord request;
    context.copyInto(request);
    request.extension = extension;
    // Must be set before the access: forwardRequest clears the grant fields of a record that does
    // not want direct access.
    request.directWanted = 1;
    request.metadata.permissions = 3;
    request.beats = 0;
    request.size = -1;
    // Only the response is kept; the channel stays with the cache, so there is no reference to
    // release here.
    const Tx_Result response =
        forRead ? busMaster.readCache->access(busMaster.readHandler, address, &request, attributes).result
                : busMaster.writeCache->access(busMaster.writeHandler, address, &request, attributes).result;
    // Done whatever the response, so the context is also updated after a failed access.
    context.copyFrom(request);
    return fillDirectAccessResult(forRead, response, request, result);
}

}  // namespace qfx
