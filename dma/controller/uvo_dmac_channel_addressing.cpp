// The arithmetic with which a channel walks its source and destination
// areas: unit size, X counts and addresses split over two registers, the
// X increment with template skipping, the next line, the autoreload
// snapshot, the command-start check of the control settings and whether the
// destination may write.
#include "dma/controller/uvo_dmac.h"
#include "dma/controller/uvo_dmac_channel.h"
#include "dma/controller/uvo_dmac_channel_bits.h"
#include "dma/controller/uvo_dmac_status_unit.h"
#include "dma/controller/uvo_dmac_trace_sources.h"
#include "runtime/hot_path.h"

namespace ns_uvo_dmac {

namespace addressing {

using namespace bits;

// Walks a channel's live address and count registers through a transfer. After each unit,
// completeUnit lowers the X count and lets advanceAddress add the increment plus the units a
// template skips; nextLine then restarts a side from its stored line base. captureStartValues has
// to run first, because nextLine, destinationReady and sourceOnLastUnit rely on the start counts,
// line bases and 2D flag it leaves in addressing_. The reload snapshot is a separate copy that
// restoreReloadSnapshot writes back to the registers.
constexpr std::uint32_t halfMask(bool sourceSide) {
    return 0xFFFFu << halfShift(sourceSide);
}

// Read-modify-write that keeps the other side's half. The value is cut to 16 bits here, so callers
// may pass wider numbers without masking them.
ZRK_HOT void setHalf(const RegisterHandle& r, bool sourceSide, std::uint32_t value) {
    r.setValue((r.value() & ~halfMask(sourceSide)) | ((value & 0xFFFFu) << halfShift(sourceSide)));
}

}  // namespace addressing

using namespace addressing;

ZRK_HOT void UvoDmacChannel::setAddress(bool sourceSide, std::uint64_t address) {
    reg(sourceSide ? ChannelReg::CH_SRCADDR : ChannelReg::CH_DESADDR)
        .setValue(static_cast<std::uint32_t>(address));
    reg(sourceSide ? ChannelReg::CH_SRCADDRHI : ChannelReg::CH_DESADDRHI)
        .setValue(static_cast<std::uint32_t>(address >> 32));
}

// A 32-bit count is spread over two registers, in the same half of each. A source count of 0x12345
// puts 0x2345 in bits 0-15 of CH_XSIZE and 0x1 in bits 0-15 of CH_XSIZEHI.
ZRK_HOT void UvoDmacChannel::setXCount(bool sourceSide, std::uint32_t count) {
    setHalf(reg(ChannelReg::CH_XSIZE), sourceSide, count);
    setHalf(reg(ChannelReg::CH_XSIZEHI), sourceSide, count >> 16);
}

// The field is 5 bits wide, so the size is 0 to 31, and 0 means that the side has no template. A
// size of n describes n + 1 pattern positions, 0 to n.
std::uint32_t UvoDmacChannel::templateSize(bool sourceSide) const {
    return field(reg(ChannelReg::CH_TMPLTCFG).value(), sourceSide ? 8 : 16, 5);
}

bool UvoDmacChannel::templateInUse(bool sourceSide) const {
    return templateSize(sourceSide) != 0;
}

// Moves to the next set pattern bit and returns how many units lie between. With size 3 and
// pattern 0b1001, position 0 goes to 3 and 2 units are skipped; the next call finds position 3 at
// the end, returns to 0 and skips none.
std::uint32_t UvoDmacChannel::advanceTemplate(bool sourceSide) {
    const std::uint32_t size = templateSize(sourceSide);
    // Bit 0 is forced on because every wrap lands on position 0, which must therefore count as
    // active.
    const std::uint32_t pattern =
        reg(sourceSide ? ChannelReg::CH_SRCTMPLT : ChannelReg::CH_DESTMPLT).value() | 1u;
    std::uint32_t& position = addressing_.templatePosition[slotOf(sourceSide)];
    const std::uint32_t p = position;
    std::uint32_t skipped = 0;
    if (p >= size) {
        position = 0;
    } else {
        // Here p is below size, so q stops at size at the latest; as size is at most 31, the
        // shifts stay within the 32-bit pattern.
        std::uint32_t q = p + 1;
        while (q < size && ((pattern >> q) & 1u) == 0) ++q;
        if (((pattern >> q) & 1u) != 0) {
            position = q;
            skipped = q - p - 1;
        } else {
            // No set bit is left, so the positions p + 1 to size are all skipped and the pattern
            // starts again. With size 3 and only bit 0 set, position 0 skips 3 units.
            position = 0;
            skipped = size - p;
        }
    }
    controller_->traceSources().tmplt.fire(index_, sourceSide, skipped, position);
    return skipped;
}

// The 16-bit half is read as signed, so areas can be walked downwards: 0xFFFF is -1, which gives
// -4 bytes for a 4-byte unit.
ZRK_HOT std::int64_t UvoDmacChannel::stepBytes(ChannelReg which, bool sourceSide) const {
    const auto increment = static_cast<std::int16_t>(sideHalf(which, sourceSide));
    return std::int64_t{increment} * std::int64_t{transferUnitBytes()};
}

ZRK_HOT void UvoDmacChannel::advanceAddress(bool sourceSide) {
    // A negative step becomes a large unsigned number, and the 64-bit sums and products below wrap
    // so that the address still goes down by the right amount.
    const auto step = static_cast<std::uint64_t>(stepBytes(ChannelReg::CH_XADDRINC, sourceSide));
    std::uint64_t address = getAddress(sourceSide) + step;
    // Skipped units are added on top of the normal step: with a 4-byte step and 2 skipped units
    // the address moves by 12. The call also moves the template position, so it must happen once
    // per unit.
    if (templateInUse(sourceSide)) address += std::uint64_t{advanceTemplate(sourceSide)} * step;
    setAddress(sourceSide, address);
}

ZRK_HOT void UvoDmacChannel::completeUnit(bool sourceSide) {
    const std::uint32_t count = getXCount(sourceSide);
    // A count of 0 stays 0 rather than wrapping to 0xFFFFFFFF; the address advances in either
    // case.
    if (count != 0) setXCount(sourceSide, count - 1);
    advanceAddress(sourceSide);
}

void UvoDmacChannel::nextLine(bool sourceSide) {
    const std::size_t side = slotOf(sourceSide);
    // The stride counts from the start of the previous line, not from where its last unit ended,
    // so X increments and template skips do not shift the next line.
    addressing_.lineBase[side] +=
        static_cast<std::uint64_t>(stepBytes(ChannelReg::CH_YADDRSTRIDE, sourceSide));
    setAddress(sourceSide, addressing_.lineBase[side]);
    setXCount(sourceSide, addressing_.startXCount[side]);
    const RegisterHandle& lines = reg(ChannelReg::CH_YSIZE);
    // Only this side's half of CH_YSIZE changes; the other side counts its lines on its own.
    setHalf(lines, sourceSide, halfOf(lines.value(), sourceSide) - 1);
    if (sourceSide) setSideState(true, thread_state_t::WAIT_FOR_NEXT_TRANS);
    controller_->traceSources().twod.fire(
        index_, sourceSide, static_cast<std::uint32_t>(getAddress(sourceSide)), getXCount(sourceSide),
        static_cast<std::uint16_t>(lineCount(sourceSide)));
}

void UvoDmacChannel::captureStartValues() {
    // Clears the address bits below the unit size, given a power of two: for 4 bytes, 0x1003
    // becomes 0x1000. This comes before the capture below so that the start addresses and line
    // bases are aligned too.
    const std::uint32_t unitMask = ~(transferUnitBytes() - 1u);
    for (ChannelReg low : {ChannelReg::CH_SRCADDR, ChannelReg::CH_DESADDR})
        reg(low).setValue(reg(low).value() & unitMask);
    for (bool sourceSide : {false, true}) {
        const std::size_t side = slotOf(sourceSide);
        addressing_.startAddress[side] = addressing_.lineBase[side] = getAddress(sourceSide);
        addressing_.startXCount[side] = getXCount(sourceSide);
    }
    addressing_.startLines = reg(ChannelReg::CH_YSIZE).value();
    const std::uint32_t xsize = reg(ChannelReg::CH_XSIZE).value();
    const std::uint32_t lines = addressing_.startLines;
    // The product is nonzero exactly when both halves are; the largest, 0xFFFF * 0xFFFF, still
    // fits in 32 bits.
    const bool sourceArea = (xsize & 0xFFFFu) * (lines & 0xFFFFu) != 0;
    const bool destinationArea = (xsize >> 16) * (lines >> 16) != 0;
    addressing_.twoDimensional = yType() != transtype_t::DISABLE && (sourceArea || destinationArea);
}

autoreload_t UvoDmacChannel::reloadType() const {
    return static_cast<autoreload_t>(field(reg(ChannelReg::CH_CTRL).value(), kRegReloadType, 3));
}

// Counts are saved for every reload type, addresses only for those that reload them: 3 for the
// source, 5 for the destination, 7 for both.
void UvoDmacChannel::takeReloadSnapshot() {
    ReloadSnapshot& snapshot = addressing_.reload;
    snapshot.taken = true;
    snapshot.sourceXCount = getXCount(true);
    snapshot.sourceLines = static_cast<std::uint16_t>(lineCount(true));
    snapshot.destinationXCount = getXCount(false);
    snapshot.destinationLines = static_cast<std::uint16_t>(lineCount(false));
    const auto type = static_cast<std::uint32_t>(reloadType());
    if (type == 3 || type == 7) snapshot.sourceAddress = getAddress(true);
    if (type == 5 || type == 7) snapshot.destinationAddress = getAddress(false);
}

// Needs an earlier takeReloadSnapshot, since it does not look at the taken flag. The reload type
// is read again here and must select the same addresses as when the snapshot was made.
void UvoDmacChannel::restoreReloadSnapshot() {
    const ReloadSnapshot& snapshot = addressing_.reload;
    setXCount(true, snapshot.sourceXCount);
    setXCount(false, snapshot.destinationXCount);
    reg(ChannelReg::CH_YSIZE).setValue(std::uint32_t{snapshot.destinationLines} << 16 | snapshot.sourceLines);
    const auto type = static_cast<std::uint32_t>(reloadType());
    if (type == 3 || type == 7) setAddress(true, snapshot.sourceAddress);
    if (type == 5 || type == 7) setAddress(false, snapshot.destinationAddress);
}

// A reload is due while the low 16 bits of CH_AUTOCFG are nonzero or the infinite bit is set;
// reload type 0 overrules both.
bool UvoDmacChannel::reloadPending() const {
    const std::uint32_t autoConfig = reg(ChannelReg::CH_AUTOCFG).value();
    return reloadType() != autoreload_t{0} &&
           (((autoConfig >> kRestartInfinite) & 1u) != 0 || (autoConfig & 0xFFFFu) != 0);
}

// The mode counts only while CH_CTRL enables that side's trigger input. Modes 2 and 3 are
// kModeDmaFlow and kModePeriphFlow.
bool UvoDmacChannel::usesFlowControl(bool sourceSide) const {
    const ChannelReg config = sourceSide ? ChannelReg::CH_SRCTRIGINCFG : ChannelReg::CH_DESTRIGINCFG;
    const std::uint32_t mode = field(reg(config).value(), kTrigInMode, 2);
    return reg(ChannelReg::CH_CTRL).bit(sourceSide ? kUseSrcTrigIn : kUseDesTrigIn) &&
           (mode == 2 || mode == 3);
}

bool UvoDmacChannel::configurationConflicts() const {
    const bool stream = reg(ChannelReg::CH_CTRL).bit(kUseStream);
    const transtype_t x = xType();
    const transtype_t y = yType();
    bool conflict = false;
    // A stream without X wrap rules out flow control altogether. Without a Y type nothing else can
    // conflict; with one, X must be CONTINUE and Y must not be WRAP.
    if (stream && x != transtype_t::WRAP) {
        if (usesFlowControl(true) || usesFlowControl(false)) return true;
        if (y == transtype_t::DISABLE) return false;
        conflict = x != transtype_t::CONTINUE || y == transtype_t::WRAP;
    } else {
        // Reached without a stream, or with a stream and X wrap, which conflicts by itself.
        conflict = stream;
        if (y == transtype_t::DISABLE) return conflict;
    }
    // From here on Y is enabled: flow control conflicts only when its side has more than one line,
    // a template on either side conflicts regardless.
    if (usesFlowControl(true) && lineCount(true) > 1) conflict = true;
    if (usesFlowControl(false) && lineCount(false) > 1)
        conflict = true;
    else if (templateInUse(true) || templateInUse(false))
        conflict = true;
    return conflict;
}

// The two checks are independent, so one start can leave both kinds of error in CH_ERRINFO.
// DATA_WIDTH is in bits: a width of 64 allows units of up to 8 bytes.
void UvoDmacChannel::checkConfiguration() {
    const RegisterHandle& errorInfo = reg(ChannelReg::CH_ERRINFO);
    if (transferUnitBytes() > config_->DATA_WIDTH / 8) {
        errorInfo.setBits(kErrCfg | kErrRegVal, true);
        statusUnit_->setErr(index_, channelIsSecure());
    }
    if (configurationConflicts()) {
        errorInfo.setBits(kErrCfg | kErrCfgConflict, true);
        statusUnit_->setErr(index_, channelIsSecure());
    }
}

// Besides buffered data, a unit may be written when it is fill, which needs nothing from the
// source.
ZRK_HOT bool UvoDmacChannel::destinationReady() const {
    const std::uint32_t unit = transferUnitBytes();
    if (fifo_.fillLevel() >= unit) return true;
    const std::uint32_t startSource = addressing_.startXCount[slotOf(true)];
    const std::uint32_t startDestination = addressing_.startXCount[slotOf(false)];
    // The tail of a longer destination line is fill: with 4 source and 10 destination units, the
    // last 6 need no FIFO data, so the side is ready once its count is 6 or less.
    if (xType() == transtype_t::FILL && startDestination > startSource &&
        getXCount(false) <= startDestination - startSource)
        return true;
    if (yType() == transtype_t::FILL) {
        const std::uint32_t sourceLines = lineCount(true);
        if (sourceLines == 0) return true;
        // On the last source line, fill may start only when the units written, less the fill
        // units, have caught up with those read.
        if (sourceLines == 1 && addressing_.unitsWritten - addressing_.fillUnits >= addressing_.unitsRead) {
            const std::uint32_t sourceCount = getXCount(true);
            if (sourceCount == 0) return true;
            // The source line is longer than the destination line and only its surplus is left:
            // with 10 against 6 units, a source count of 4 or less holds nothing the destination
            // still takes.
            if (xType() != transtype_t::CONTINUE && startSource > startDestination &&
                startSource - startDestination >= sourceCount)
                return true;
        }
    }
    return addressing_.streamIn;
}

// Meant to be asked before completeUnit counts the unit, while the X count is still 1. In 2D the
// line count must be 1 as well, as the current line is included in it.
bool UvoDmacChannel::sourceOnLastUnit() const {
    if (addressing_.twoDimensional && lineCount(true) != 1) return false;
    return getXCount(true) == 1;
}

}  // namespace ns_uvo_dmac
