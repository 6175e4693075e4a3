// Register reads and writes of debuggers: own registers through their
// accessors in 128-bit chunks (string registers in 16-character chunks),
// imported registers forwarded in batches to the subcomponent that owns them.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_register_bits.h"

namespace loom {

namespace {

// The refresh reason that tells debuggers registers have changed.
constexpr uint32_t kRegisterRefreshReason = 2;

// Access fields of a read record that refuse the read.
constexpr bool registerReadRefused(uint32_t accessField) {
    return accessField == 2 || accessField == 5;
}

// Bits of storage that an own register's accessors move: its own bits, and
// all of the register that its number names or that it is a part of.
std::size_t ownRegisterStorageBytes(const std::vector<QEDIRegisterTableEntry>& table,
                                    const QEDIRegisterIndex& registersById, uint32_t index) {
    const QEDIRegisterTableEntry& entry = table[index];
    // Added in 64 bits, so that a large offset plus a width cannot wrap around.
    uint64_t bitEnd = uint64_t{entry.lsbOffset} + entry.bitsWide;
    // The accessors move a whole register even when only a part of it is wanted, so the buffer
    // must reach the whole register's end. A part with offset 8 and width 4 ends at bit 12; if its
    // register is 32 bits wide, bitEnd grows to 32.
    const auto widenTo = [&](uint32_t registerNumber) {
        const QEDIRegisterIndex::Registers list = registersById.of(registerNumber);
        if (!list.empty()) {
            // The front of the list is the whole register, because AddRegister accepts a part only
            // when its number already has an entry.
            const QEDIRegisterTableEntry& whole = table[list.front()];
            bitEnd = std::max(bitEnd, uint64_t{whole.lsbOffset} + whole.bitsWide);
        }
    };
    widenTo(entry.registerNumber);
    if (entry.compoundRegisterNumber != kNoCompoundRegister) {
        widenTo(static_cast<uint32_t>(entry.compoundRegisterNumber));
    }
    return registerStorageBytes(bitEnd);
}

// The 16-character chunk of a string register's text in a value record.
void copyTextChunk(const std::string& text, uint32_t chunkIndex, uint8_t* chunk) {
    // Cleared first so that a short text is padded with zeros and a chunk past the end of the text
    // comes out all zero. A text of 20 characters gives 16 in chunk 0, then 4 characters and 12
    // zeros in chunk 1.
    std::memset(chunk, 0, quorix::kRegisterValueChunkBytes);
    const std::size_t first = std::size_t{chunkIndex} * quorix::kRegisterValueChunkBytes;
    if (first < text.size()) {
        text.copy(reinterpret_cast<char*>(chunk), quorix::kRegisterValueChunkBytes, first);
    }
}

std::string textOfChunk(const uint8_t* chunk) {
    const char* text = reinterpret_cast<const char*>(chunk);
    // A full chunk has no terminating zero, so the length is bounded by the chunk size.
    return std::string(text, strnlen(text, quorix::kRegisterValueChunkBytes));
}

// The records from `first` on that the same subcomponent owns, at most the
// batch that starts at `first`, in the owner's numbering.
std::vector<quorix::QEDIRegisterValue_t> forwardedRegisterBatch(
    const std::vector<QEDIForwardRecord>& forwards, std::size_t ownRegisters,
    const quorix::QEDIRegisterValue_t* first, uint32_t recordsLeft) {
    const QEDIForwardRecord& head = forwards[first->registerId];
    // batchCount counts down within a group: the second of three registers has 2, so even with 5
    // records left no more than 2 are sent together.
    const uint64_t limit = std::min<uint64_t>(head.batchCount, recordsLeft);
    std::vector<quorix::QEDIRegisterValue_t> batch;
    for (uint64_t i = 0; i < limit; ++i) {
        const uint32_t id = first[i].registerId;
        // The ids need not be consecutive; the batch ends at an own register, an unknown id or
        // another owner. The first record passes this check, so a batch holds at least one record.
        if (id < ownRegisters || id >= forwards.size() || forwards[id].owner != head.owner) {
            break;
        }
        batch.push_back(first[i]);
        batch.back().registerId = forwards[id].originalIndex;
    }
    return batch;
}

}  // namespace

quorix::QEDIReturn_t QEDIBase::QEDIRegisterRead(uint32_t count, quorix::QEDIRegisterValue_t* values,
                                                uint32_t* outCount, uint32_t doSideEffects) {
    if (outCount == nullptr || values == nullptr || doSideEffects > 1) {
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    *outCount = 0;
    const bool sideEffects = doSideEffects != 0;
    uint32_t done = 0;
    while (done < count) {
        quorix::QEDIRegisterValue_t& value = values[done];
        if (registerReadRefused(value.accessField)) {
            *outCount = done;
            return quorix::QEDI_RET_ACCESS_DENIED;
        }
        // Accessors such as RegisterRead have no chunk parameter; this member holds the index of
        // the record being handled while they run.
        currentChunkIndex = value.chunkIndex;
        const uint32_t id = value.registerId;
        if (id < registerTable.size()) {
            const QEDIRegisterTableEntry& entry = registerTable[id];
            if (entry.display == quorix::QEDI_DISPLAY_STRING) {
                std::string& text = stringRegisterValues[id];
                // The text is fetched at chunk 0 only, and later chunks are cut from the stored
                // copy, so all the chunks of one text come from the same read. A debugger has to
                // ask for chunk 0 first to get the current text.
                if (value.chunkIndex == 0 && !loadStringRegister(entry, text, sideEffects)) {
                    return quorix::QEDI_RET_GENERAL_ERROR;
                }
                copyTextChunk(text, value.chunkIndex, value.bytes);
            } else {
                const std::vector<uint8_t> storage = readRegisterStorage(
                    entry, ownRegisterStorageBytes(registerTable, registersById, id), sideEffects);
                copyChunkFromStorage(storage, entry.lsbOffset, entry.bitsWide, value.chunkIndex, value.bytes);
            }
            ++done;
            continue;
        }
        // An unknown id is no error: the loop ends, and the caller sees it from an output count
        // below `count`.
        if (!subcomponentRegistersImported || id >= registerForwards.size()) {
            break;
        }
        std::vector<quorix::QEDIRegisterValue_t> batch =
            forwardedRegisterBatch(registerForwards, registerTable.size(), &value, count - done);
        uint32_t answered = 0;
        const quorix::QEDIReturn_t result = registerForwards[id].owner->QEDIRegisterRead(
            static_cast<uint32_t>(batch.size()), batch.data(), &answered, doSideEffects);
        // Keeps the copy below inside the batch if the owner reports more records than it was
        // given.
        answered = std::min<uint32_t>(answered, static_cast<uint32_t>(batch.size()));
        for (uint32_t i = 0; i < answered; ++i) {
            // The batch carries the owner's numbering, so the caller's id is put back before the
            // record is copied over.
            batch[i].registerId = values[done + i].registerId;
            values[done + i] = batch[i];
        }
        done += answered;
        // A short answer ends the read even when the result is OK; without this, an owner that
        // answers 0 records would keep the loop running forever.
        if (result != quorix::QEDI_RET_OK || answered < batch.size()) {
            *outCount = done;
            return result;
        }
    }
    *outCount = done;
    return quorix::QEDI_RET_OK;
}

quorix::QEDIReturn_t QEDIBase::QEDIRegisterWrite(uint32_t count, const quorix::QEDIRegisterValue_t* values,
                                                 uint32_t* outCount, uint32_t doSideEffects) {
    if (outCount == nullptr || values == nullptr || doSideEffects > 1) {
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    }
    *outCount = 0;
    const bool sideEffects = doSideEffects != 0;
    bool programCounterWritten = false;
    uint32_t done = 0;
    while (done < count) {
        const quorix::QEDIRegisterValue_t& value = values[done];
        const uint32_t id = value.registerId;
        if (id < registerTable.size()) {
            // Checked for own registers only; for imported ones the decision is left to the
            // owner's QEDIRegisterWrite.
            if (!quorix::registerAccessModeAllowsWrite(registerTable[id].accessMode)) {
                *outCount = done;
                return quorix::QEDI_RET_ACCESS_DENIED;
            }
            currentChunkIndex = value.chunkIndex;
            const QEDIRegisterTableEntry& entry = registerTable[id];
            if (entry.display == quorix::QEDI_DISPLAY_STRING) {
                // The text is written once a chunk shorter than 16 characters completes it.
                std::string& text = stringRegisterValues[id];
                const std::string chunk = textOfChunk(value.bytes);
                if (value.chunkIndex == 0) {
                    text.clear();
                }
                text += chunk;
                // A text of 20 characters is stored with its second chunk, which has 4. One of
                // exactly 16 characters needs a further empty chunk, since a full chunk never
                // completes a text.
                if (chunk.size() < quorix::kRegisterValueChunkBytes &&
                    !storeStringRegister(entry, text, sideEffects)) {
                    return quorix::QEDI_RET_GENERAL_ERROR;
                }
            } else {
                // One chunk may cover only some of the stored bits, so the present contents are
                // read first, the chunk is laid over them and the whole is written back. This read
                // keeps side effects off, because the caller asked for a write.
                std::vector<uint8_t> storage = readRegisterStorage(
                    entry, ownRegisterStorageBytes(registerTable, registersById, id), false);
                copyChunkToStorage(value.bytes, entry.lsbOffset, entry.bitsWide, value.chunkIndex, storage);
                writeRegisterStorage(entry, storage, sideEffects);
                // Only noted here, so that the cached values are fetched once after the last
                // record and not after each one.
                programCounterWritten = programCounterWritten || id == targetFeatures.pcRegisterId;
            }
            ++done;
            continue;
        }
        if (!subcomponentRegistersImported || id >= registerForwards.size()) {
            *outCount = done;
            return quorix::QEDI_RET_OK;
        }
        const std::vector<quorix::QEDIRegisterValue_t> batch =
            forwardedRegisterBatch(registerForwards, registerTable.size(), &value, count - done);
        uint32_t answered = 0;
        const quorix::QEDIReturn_t result = registerForwards[id].owner->QEDIRegisterWrite(
            static_cast<uint32_t>(batch.size()), batch.data(), &answered, doSideEffects);
        done += std::min<uint32_t>(answered, static_cast<uint32_t>(batch.size()));
        if (result != quorix::QEDI_RET_OK || answered < batch.size()) {
            *outCount = done;
            return result;
        }
    }
    *outCount = count;
    if (programCounterWritten) {
        cachedProgramCounter = static_cast<int64_t>(QEDIGetProgramCounter());
        uint64_t cycles = 0;
        // If the cycle count cannot be had, the cached one keeps its earlier value.
        if (QEDIGetCycleCount(cycles, true) == quorix::QEDI_RET_OK) {
            cachedCycleCount = static_cast<int64_t>(cycles);
        }
    }
    callbacks.refresh(kRegisterRefreshReason);
    return quorix::QEDI_RET_OK;
}

}  // namespace loom
