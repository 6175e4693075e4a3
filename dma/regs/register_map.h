// The register maps of the bank as data: regmap::<kind> for each of the 41
// channel register kinds (channel_map.def) and regmap::<reg> for each of the
// 37 global registers (global_map.def), with the window layout and the
// identification values formed from the designer code and product number.
#pragma once

#include <cstdint>

namespace ns_uvo_dmac {

inline constexpr std::uint32_t kRegisterWindowSize = 0x2000;
inline constexpr unsigned kChannelCount = 16;
inline constexpr std::uint32_t kChannelWindowBase = 0x1000;
inline constexpr std::uint32_t kChannelWindowSize = 0x100;

// The identification values that follow the two codes.
enum class IdValue : std::uint8_t { Iidr, Pidr0, Pidr1, Pidr2, Pidr4 };

// The 12-bit designer code (bits 11:8 the continuation code, bits 6:0 the
// identity code) and the 12-bit product number; wider arguments are cut to
// 12 bits.
class IdentificationCodes {
public:
    static constexpr std::uint32_t kDefaultDesignerCode = 0x5A7;
    static constexpr std::uint32_t kDefaultProductNumber = 0x6E1;

    constexpr IdentificationCodes(std::uint32_t designerCode, std::uint32_t productNumber)
        : designer_(designerCode & 0xFFF), product_(productNumber & 0xFFF) {}

    constexpr std::uint32_t value(IdValue id) const {
        const std::uint32_t continuation = designer_ >> 8 & 0xF;
        const std::uint32_t identity = designer_ & 0x7F;
        switch (id) {
            case IdValue::Iidr:
                return product_ << 20 | designer_;
            case IdValue::Pidr0:
                return product_ & 0xFF;
            case IdValue::Pidr1:
                return (identity & 0xF) << 4 | (product_ >> 8 & 0xF);
            case IdValue::Pidr2:
                return 0x8 | (identity >> 4 & 0x7);
            case IdValue::Pidr4:
                return 0x10 | continuation;
        }
        return 0;
    }

private:
    std::uint32_t designer_;
    std::uint32_t product_;
};

// A reset value of the maps: a number, or an identification value.
class ResetValue {
public:
    constexpr ResetValue(std::uint32_t fixed) : fixed_(fixed) {}  // NOLINT(google-explicit-constructor)
    constexpr ResetValue(IdValue id)
        : fixed_(0), fromCodes_(true), id_(id) {}  // NOLINT(google-explicit-constructor)

    constexpr std::uint32_t with(const IdentificationCodes& codes) const {
        return fromCodes_ ? codes.value(id_) : fixed_;
    }

private:
    std::uint32_t fixed_;
    bool fromCodes_ = false;
    IdValue id_ = IdValue::Iidr;
};

// The bank's register groups; a global register's group names its map.
enum class BankGroup : std::uint8_t { DMACH, DMANSECCTRL, DMASECCTRL, DMASECCFG, DMAINFO };

struct ChannelKind {
    std::uint32_t windowOffset;
    ResetValue resetValue;
    std::uint32_t writeMask;
    const char* description;

    constexpr std::uint32_t offsetIn(unsigned channel) const {
        return kChannelWindowBase + kChannelWindowSize * channel + windowOffset;
    }
};

struct GlobalRegister {
    BankGroup group;
    std::uint32_t offset;
    ResetValue resetValue;
    std::uint32_t writeMask;
    const char* description;
};

// The channel number of a channel group's name, "DMACH12" -> 12.
constexpr unsigned channelNumber(const char* group) {
    unsigned number = 0;
    for (const char* digit = group + 5; *digit != '\0'; ++digit)
        number = number * 10 + unsigned(*digit - '0');
    return number;
}

namespace regmap {

#define DMA_CHANNEL_KIND(kind, windowOffset, reset, writeMask, title, body) \
    inline constexpr ChannelKind kind{windowOffset, reset, writeMask, title body};
#include "dma/regs/channel_map.def"
#undef DMA_CHANNEL_KIND

#define DMA_GLOBAL_REGISTER(group, reg, offset, reset, writeMask, title, body) \
    inline constexpr GlobalRegister reg{BankGroup::group, offset, reset, writeMask, title body};
#include "dma/regs/global_map.def"
#undef DMA_GLOBAL_REGISTER

}  // namespace regmap

}  // namespace ns_uvo_dmac
