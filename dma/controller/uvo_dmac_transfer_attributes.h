// The bus attribute word of a channel's request, built from the memory
// attribute nibbles, the shareability field, the security and privilege of
// the access and its direction.
#pragma once

#include <cstdint>

namespace ns_uvo_dmac {

struct AttributeWordInput {
    // MEMATTRLO and MEMATTRHI (4 bits each), SHAREATTR (2 bits).
    std::uint32_t memAttrLo;
    std::uint32_t memAttrHi;
    std::uint32_t shareAttr;
    bool nonSecure;
    bool privileged;
    // Reads (the source and link requests) and writes encode some
    // attributes apart.
    bool read;
};

// The word that follows `previous`: shareability, privilege and security
// first, then the low and the high memory attribute encodings; bits the
// encodings leave alone keep their previous value.
std::uint32_t nextAttributeWord(std::uint32_t previous, const AttributeWordInput& input);

}  // namespace ns_uvo_dmac
