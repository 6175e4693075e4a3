/*
 * Reads byte, uint64_t and string arrays, converting between the forms an array can take in the
 * words. Packed forms are bounds-checked once and copied as a block; a general array is opened
 * with beginArray and read element by element. readByteArray and readU64Array accept each other's
 * forms, and both use atByteArrayObject to recognise a ByteArray wrapped in an Object.
 */
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"

namespace opal {
namespace r0main {

using namespace wordjson;

bool OpalWordJsonReader::atByteArrayObject() const {
    const size_t available = remaining();
    if (available < 5 || topByte(pos_[0]) != 0xB0) return false;
    const uint64_t total = pos_[0] & kLow56;
    if (total < 5 || total > available) return false;
    // Expected layout: header, member count 1, key, U64Array header, ByteArray header, then the
    // bytes. The U64Array covers what follows its own header, hence total - 4.
    if (pos_[1] != 1 || pos_[2] != kByteArrayKey.word(0) || pos_[3] != kU64ArrayHeader + (total - 4))
        return false;
    if (topByte(pos_[4]) != 0xCB) return false;
    // The byte length must fill the object exactly: 16 bytes take 2 words, plus the 5 before them,
    // so total must be 7.
    return wordsForBytes(pos_[4] & kLow56) * 8 + 40 == total * 8;
}

// An element's type mismatch is thrown on with the position back at the
// array's header (the array is closed before the handler runs).
template <class Allocator>
void OpalWordJsonReader::readArrayOfU64(std::vector<uint64_t, Allocator>& out) {
    const uint64_t* start = pos_;
    try {
        OpalWordJsonArrayReader array = beginArray();
        // An element that throws leaves out resized, with the elements before it already
        // overwritten.
        out.resize(array.getCount());
        for (uint64_t& element : out) readU64(element);
    } catch (const OpalErrorTypeMismatch&) {
        pos_ = start;
        throw;
    }
}

void OpalWordJsonReader::readByteArray(std::vector<uint8_t>& out) {
    const uint64_t h = header();
    const unsigned b = topByte(h);
    if (b == 0xCB) {
        const uint64_t length = h & kLow56;
        const uint64_t words = wordsForBytes(length) + 1;
        need(words);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pos_ + 1);
        out.assign(bytes, bytes + length);
        pos_ += words;
    } else if (b == 0xB0 && atByteArrayObject()) {
        const uint64_t length = pos_[4] & kLow56;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(pos_ + 5);
        out.assign(bytes, bytes + length);
        pos_ += h & kLow56;
    } else if (b == 0x80 || b == 0xA0) {
        std::vector<uint64_t> words;
        readU64Array(words);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words.data());
        // Each word yields its eight bytes in memory order, so 3 words give 24 bytes.
        out.assign(bytes, bytes + words.size() * 8);
    } else {
        throw OpalErrorTypeMismatch(std::string("Expected ByteArray but got ") + wordJsonTypeName(h) + ".");
    }
}

template <class Allocator>
void OpalWordJsonReader::readU64Array(std::vector<uint64_t, Allocator>& out) {
    const uint64_t h = header();
    const unsigned b = topByte(h);
    if (b == 0x80) {
        const uint64_t count = h & kLow56;
        need(count + 1);
        out.assign(pos_ + 1, pos_ + 1 + count);
        pos_ += count + 1;
    } else if (b == 0xA0) {
        readArrayOfU64(out);
    } else if (b == 0xCB || (b == 0xB0 && atByteArrayObject())) {
        const bool bare = b == 0xCB;
        const uint64_t length = (bare ? h : pos_[4]) & kLow56;
        // Refused before the position moves: 16 bytes make 2 words, but 12 would leave half a
        // word.
        if (length % 8 != 0) {
            throw OpalErrorTypeMismatch("Expecting array of uint64_t and got ByteArray with unaligned size.");
        }
        const uint64_t* data = pos_ + (bare ? 1 : 5);
        // The length is a multiple of 8 here, so the division is exact and the added word is the
        // header. The wrapped form takes the whole object's size.
        const uint64_t words = bare ? length / 8 + 1 : (h & kLow56);
        need(words);
        out.assign(data, data + length / 8);
        pos_ += words;
    } else {
        throw OpalErrorTypeMismatch(std::string("Expected an array of uint64_t but got ") +
                                    wordJsonTypeName(h) + ".");
    }
}

// The template's body is visible in this source file only, so another allocator needs its own
// instantiation here.
template void OpalWordJsonReader::readU64Array(std::vector<uint64_t>& out);
template void OpalWordJsonReader::readU64Array(OpalWords& out);

void OpalWordJsonReader::readStringArray(std::vector<std::string>& out) {
    const uint64_t* start = pos_;
    try {
        OpalWordJsonArrayReader array = beginArray();
        out.resize(array.getCount());
        for (std::string& element : out) readString(element);
    } catch (const OpalErrorTypeMismatch&) {
        // Closing the array has already moved the position to its end, so it is set back to the
        // header.
        pos_ = start;
        throw;
    }
}

}  // namespace r0main
}  // namespace opal
