// The memory add-on's descriptions and translations: the list of spaces, the
// translation of one address and the list of translations.
#include "opal/data/opal_data_keys.h"
#include "opal/data/opal_instance_memory.h"
#include "opal/records/opal_record_codec.h"

namespace opal {
namespace r0main {

using namespace datakeys;

// Writes only each entry's info, in the order of spaces_. memory_translateAddress uses a space id
// as an index into the same vector, so reordering spaces_ changes which space an id means.
void OpalInstanceMemory::memory_getMemorySpaces(OpalReceivedRequest& request) {
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) {
        writeRecordArray(out, spaces_, [](OpalWordJsonWriter& w, const MemorySpaceEntry& space) {
            writeMemorySpaceInfo(w, space.info);
        });
    });
}

void OpalInstanceMemory::memory_translateAddress(OpalReceivedRequest& request) {
    uint64_t spaceId = 0;
    uint64_t outSpaceId = 0;
    uint64_t address = 0;
    request.getMandatoryArgU64(kSpaceId, spaceId);
    request.getMandatoryArgU64(kOutSpaceId, outSpaceId);
    // Both ids index spaces_: with three spaces 0 to 2 pass and 3 is refused, and with none every
    // id is refused. This has to precede spaces_[spaceId] below, which has no bounds check of its
    // own.
    if (spaceId >= spaces_.size() || outSpaceId >= spaces_.size()) {
        answerError(*instance_, request, E_unknown_memory_space_id, "Unknown memory space id.");
        return;
    }
    request.getMandatoryArgU64(kAddress, address);
    // Only the input space's range is checked here; what the delegate returns for the output space
    // is passed on as it is.
    if (!containsAddress(spaces_[spaceId].info, address)) {
        answerError(*instance_, request, E_address_out_of_range,
                    "address should be within [minAddr...maxAddr]");
        return;
    }
    const AddressTranslationEntry* translation = nullptr;
    // The first entry for the pair wins, so a second one for the same pair is listed but not used.
    // The direction counts: an entry from 0 to 1 does not serve a request from 1 to 0.
    for (const AddressTranslationEntry& entry : translations_) {
        if (entry.inSpaceId == spaceId && entry.outSpaceId == outSpaceId) {
            translation = &entry;
            break;
        }
    }
    if (!translation) {
        answerError(*instance_, request, E_unsupported_translation, "Unsupported translation.");
        return;
    }
    // One address may translate to several, so the result is an array, though it goes out under
    // the same key as the single address of the request.
    std::vector<uint64_t> addresses;
    const OpalErrorCode code = translation->translateDelegate(spaceId, address, outSpaceId, addresses);
    answerDelegateResult(
        *instance_, request, code, "Failed to translate address",
        [&](OpalWordJsonWriter& out) { RecordObjectWriter(out).addU64Array(kAddress, addresses); });
}

void OpalInstanceMemory::memory_getUsefulAddressTranslations(OpalReceivedRequest& request) {
    answerResult(*instance_, request, [&](OpalWordJsonWriter& out) {
        writeRecordArray(out, translations_, [](OpalWordJsonWriter& w, const AddressTranslationEntry& entry) {
            RecordObjectWriter object(w);
            object.addU64(kInSpaceId, entry.inSpaceId);
            object.addU64(kOutSpaceId, entry.outSpaceId);
            object.addString(kDescription, entry.description);
        });
    });
}

}  // namespace r0main
}  // namespace opal
