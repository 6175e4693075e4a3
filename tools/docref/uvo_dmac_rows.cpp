/*
 * Turns the DMA controller's register maps, field tables and field notes into one list of
 * reference rows, ordered by offset. The map .def lists are expanded twice: first into constexpr
 * tables that static_asserts check against the notes, then in makeStore, where each entry becomes
 * an addRow call. addRow takes the reset value and any write lock from the board's configuration,
 * has fieldsOf split the 32 bits into fields, and keeps the results in a Store. The rows hold raw
 * pointers into that Store, so it is built once, on the first uvoDmacRows call, and stays const
 * afterwards.
 */
#include "tools/docref/uvo_dmac_rows.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "dma/controller/uvo_dmac_build_config.h"
#include "dma/controller/uvo_dmac_channel_features.h"
#include "dma/controller/uvo_dmac_config.h"
#include "dma/dumps/channel_field_tables.h"
#include "dma/dumps/global_field_tables.h"
#include "dma/regs/register_map.h"

namespace zrk::docref {
namespace {

using loom::FieldAccess;
using ns_uvo_dmac::FieldTable;
using ns_uvo_dmac::IdentificationCodes;
using ns_uvo_dmac::IdValue;
using ns_uvo_dmac::ResetValue;

// How a note gives its field's access: from the register's masks, or as it
// says where the masks cannot (a bit the block acts on or clears, a state
// that a write acts on without storing).
enum class NoteAccess : uint8_t { Masks, ReadWrite, ReadOnly, WriteOneToClear, WriteOneToSet };

// Joined to a field by text: reg must equal the table's printedName() and field the field's name,
// character for character.
struct FieldNote {
    const char* reg;
    const char* field;
    NoteAccess access;
    const char* meaning;
};

// The access argument is pasted after NoteAccess::, so a .def entry must use one of that enum's
// names.
#define DMA_FIELD_NOTE(reg, field, access, meaning) \
    {DMA_STR(reg), DMA_STR(field), NoteAccess::access, meaning},
constexpr FieldNote kChannelNotes[] = {
#include "dma/dumps/channel_field_notes.def"
};
constexpr FieldNote kGlobalNotes[] = {
#include "dma/dumps/global_field_notes.def"
};
#undef DMA_FIELD_NOTE

// Each register's field table with its write mask.
struct MaskedTable {
    const FieldTable* table;
    uint32_t writeMask;
};
constexpr MaskedTable kChannelTables[] = {
#define DMA_CHANNEL_KIND(kind, windowOffset, reset, writeMask, title, body) \
    {&ns_uvo_dmac::fieldtables::kind, writeMask},
#include "dma/regs/channel_map.def"
#undef DMA_CHANNEL_KIND
};
constexpr MaskedTable kGlobalTables[] = {
#define DMA_GLOBAL_REGISTER(group, reg, offset, reset, writeMask, title, body) \
    {&ns_uvo_dmac::fieldtables::reg, writeMask},
#include "dma/regs/global_map.def"
#undef DMA_GLOBAL_REGISTER
};

// Usable in static_assert, which strcmp is not. The loop stops at the first difference or at the
// end of a; "AB" against "ABC" stops at the terminator against 'C' and gives false.
constexpr bool same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

template <size_t N>
constexpr const FieldNote* noteOf(const FieldNote (&notes)[N], const char* reg, const char* field) {
    for (const FieldNote& note : notes) {
        if (same(note.reg, reg) && same(note.field, field)) return &note;
    }
    return nullptr;
}

// Every field of the tables has one note, and every note a field; a
// field's access follows the write mask only where the mask takes the
// field whole or not at all.
template <size_t T, size_t N>
constexpr bool notesMatch(const MaskedTable (&tables)[T], const FieldNote (&notes)[N]) {
    // Each field must find a note, and the count must then equal N. A stray or repeated note
    // therefore fails as well: 3 fields with 4 notes gives 3 != 4.
    size_t fields = 0;
    for (const MaskedTable& masked : tables) {
        for (const auto& field : *masked.table) {
            if (!noteOf(notes, masked.table->printedName(), field.name)) return false;
            ++fields;
        }
    }
    return fields == N;
}
template <size_t T>
constexpr bool fieldsWholeInWriteMasks(const MaskedTable (&tables)[T]) {
    for (const MaskedTable& masked : tables) {
        for (const auto& field : *masked.table) {
            // A field mask of 0xF0 under a write mask of 0x30 leaves 0x30, neither nothing nor the
            // whole field, so the check fails.
            const uint32_t taken = masked.writeMask & field.mask();
            if (taken != 0 && taken != field.mask()) return false;
        }
    }
    return true;
}
// fieldsOf dereferences noteOf's result without a null check and relies on these two assertions.
static_assert(notesMatch(kChannelTables, kChannelNotes),
              "channel_field_notes.def must note each channel field once");
static_assert(notesMatch(kGlobalTables, kGlobalNotes),
              "global_field_notes.def must note each global field once");
static_assert(fieldsWholeInWriteMasks(kChannelTables) && fieldsWholeInWriteMasks(kGlobalTables),
              "a write mask splits a field");

constexpr IdentificationCodes kCodes{IdentificationCodes::kDefaultDesignerCode,
                                     IdentificationCodes::kDefaultProductNumber};

// The board's controller: the instance takes every parameter's value when
// absent.
const UvoDmacConfig& boardConfig() {
    static const UvoDmacConfig config = readUvoDmacParameters(loom::Params{}).config;
    return config;
}

struct HeldKind {
    const char* kind;
    ns_uvo_dmac::ChannelFeature feature;
};
constexpr HeldKind kHeldKinds[] = {
#define DMA_HELD_REGISTER(kind, feature, enableLocked, clearReset) \
    {#kind, ns_uvo_dmac::ChannelFeature::feature},
#include "dma/controller/uvo_dmac_channel_registers.def"
#undef DMA_HELD_REGISTER
};

// Why a register of an absent feature ignores writes.
const char* absenceOf(ns_uvo_dmac::ChannelFeature feature) {
    // Each text starts with "; " because addRow appends it straight to the register's title.
    // Always yields null, which callers read as not locked.
    switch (feature) {
        case ns_uvo_dmac::ChannelFeature::Always:
            break;
        case ns_uvo_dmac::ChannelFeature::Addr64:
            return "; ignores writes: the board's controller has 32-bit addresses";
        case ns_uvo_dmac::ChannelFeature::XSizeHi:
            return "; ignores writes: the board's controller has 16-bit line sizes";
        case ns_uvo_dmac::ChannelFeature::TwoD:
            return "; ignores writes: the board's controller has no two-dimensional commands";
        case ns_uvo_dmac::ChannelFeature::Wrap:
            return "; ignores writes: the board's controller has no wrap or fill transfers";
        case ns_uvo_dmac::ChannelFeature::Template:
            return "; ignores writes: the board's controller has no templates";
    }
    return nullptr;
}

// For a channel register whose feature the board's controller lacks (it
// ignores writes for good), why; otherwise null.
const char* featureLock(const char* kind) {
    const ns_uvo_dmac::ChannelFeatures features(boardConfig());
    // addRow also asks for global registers; a name that is not in the list falls through to null
    // and keeps the access its notes and masks give.
    for (const HeldKind& held : kHeldKinds) {
        if (same(held.kind, kind)) return features.has(held.feature) ? nullptr : absenceOf(held.feature);
    }
    return nullptr;
}

// The value after reset at the board: the build configuration follows the
// controller's configuration, and the template patterns read 0 without
// templates.
uint32_t boardReset(const std::string& name, uint32_t reset) {
    const UvoDmacConfig& config = boardConfig();
    // Matching is by the register's printed name, so renaming one of these in a map .def would
    // silently send it to the unchanged reset below.
    if (name == "DMA_BUILDCFG0") return ns_uvo_dmac::withDmaBuildConfig0(reset, config);
    if (name == "DMA_BUILDCFG1") return ns_uvo_dmac::withDmaBuildConfig1(reset, config);
    if (name == "DMA_BUILDCFG2") return ns_uvo_dmac::withDmaBuildConfig2(reset, config);
    if (name == "CH_BUILDCFG0") return ns_uvo_dmac::withChannelBuildConfig0(reset, config);
    if (name == "CH_BUILDCFG1") return ns_uvo_dmac::withChannelBuildConfig1(reset, config);
    if ((name == "CH_SRCTMPLT" || name == "CH_DESTMPLT") && !config.HAS_TMPLT) return 0;
    return reset;
}

bool followsSettings(const std::string& name) {
    // Matches on part of the name, so a template register is marked as following settings whether
    // or not boardReset changed its value.
    return name.find("BUILDCFG") != std::string::npos || name.find("TMPLT") != std::string::npos;
}

FieldAccess accessOf(const FieldNote& note, uint32_t mask, uint32_t writeMask, bool locked) {
    // The lock comes before the note: even a field noted as write-one-to-clear is shown read-only
    // when the whole register ignores writes.
    if (locked) return FieldAccess::ReadOnly;
    switch (note.access) {
        case NoteAccess::Masks:
            break;
        case NoteAccess::ReadWrite:
            return FieldAccess::ReadWrite;
        case NoteAccess::ReadOnly:
            return FieldAccess::ReadOnly;
        case NoteAccess::WriteOneToClear:
            return FieldAccess::WriteOneToClear;
        case NoteAccess::WriteOneToSet:
            return FieldAccess::WriteOneToSet;
    }
    // Testing for any overlap is enough, since fieldsWholeInWriteMasks has ruled out partly
    // writable fields. Mask 0xF0 with write mask 0xFF gives ReadWrite, with 0x0F ReadOnly.
    return (writeMask & mask) == 0 ? FieldAccess::ReadOnly : FieldAccess::ReadWrite;
}

constexpr const char* kReserved = "reserved";
constexpr const char* kReadsZero = "reads 0, writes ignored";

// The rows and what they point at, kept for the life of the process.
struct Store {
    // Deques, because push_back leaves existing elements in place. In a vector, growth would move
    // the strings, and a short string's characters can live inside the object, leaving a row's
    // remark pointer dangling.
    std::deque<std::vector<loom::RegisterField>> fields;
    std::deque<std::string> texts;
    std::vector<loom::RegisterRow> rows;
};

// A register's fields in ascending bit order: the table's, each with its
// note, and a reserved field for each run of bits the table leaves out
// (they read 0).
template <size_t N>
std::vector<loom::RegisterField> fieldsOf(const FieldTable& table, const FieldNote (&notes)[N],
                                          uint32_t writeMask, bool locked) {
    std::vector<loom::RegisterField> fields;
    const uint32_t readMask = table.readMask();
    // Walks up from bit 0, and each pass consumes a whole field or a whole gap. With fields at
    // 3..0 and 31..8, it emits 3..0, reserved 7..4, then 31..8.
    for (unsigned bit = 0; bit < 32;) {
        if (readMask >> bit & 1u) {
            // The walk needs each readable bit it lands on to be the lowest bit of some field, as
            // the result is used unchecked.
            const auto field =
                std::find_if(table.begin(), table.end(), [bit](const auto& f) { return f.lsb == bit; });
            const FieldNote& note = *noteOf(notes, table.printedName(), field->name);
            // A field at bit 4 of width 4 gets msb 7, and the walk resumes at 8.
            const auto msb = static_cast<uint8_t>(bit + field->width - 1);
            fields.push_back({msb, static_cast<uint8_t>(bit), field->name,
                              accessOf(note, field->mask(), writeMask, locked), note.meaning});
            bit = msb + 1u;
            continue;
        }
        // The current bit is known to be clear, so end moves at least one step and end - 1 is not
        // below bit. Testing end < 32 first also keeps the shift within the word's width.
        unsigned end = bit;
        while (end < 32 && !(readMask >> end & 1u)) ++end;
        fields.push_back({static_cast<uint8_t>(end - 1), static_cast<uint8_t>(bit), kReserved,
                          FieldAccess::ReadsZero, kReadsZero});
        bit = end;
    }
    return fields;
}

template <size_t N>
void addRow(Store& store, uint32_t offset, const char* name, ResetValue resetValue, uint32_t writeMask,
            const char* title, const FieldTable& table, const FieldNote (&notes)[N]) {
    const char* lock = featureLock(name);
    const bool locked = lock != nullptr;
    // Stored before the row is made, so that the row points at the kept copy and not at a
    // temporary.
    store.fields.push_back(fieldsOf(table, notes, writeMask, locked));
    std::string remark = title;
    if (locked) remark += lock;
    // The identification codes are applied first; boardReset then adjusts that value for the
    // board's configuration.
    const uint32_t reset = boardReset(name, resetValue.with(kCodes));
    loom::RegisterRow row{offset, name, "", {store.fields.back().data(), store.fields.back().size()},
                          reset,  reset};
    row.note = followsSettings(name) ? loom::ResetNote::Setting : loom::ResetNote::Plain;
    // The local string ends with this call, so c_str() must come from the stored copy.
    store.texts.push_back(remark);
    row.remark = store.texts.back().c_str();
    store.rows.push_back(row);
}

Store makeStore() {
    Store store;
// Here the map entries become statements instead of initialisers. #reg makes the name a string
// literal, which outlives the Store and needs no place in texts.
#define DMA_GLOBAL_REGISTER(group, reg, offset, reset, writeMask, title, body) \
    addRow(store, offset, #reg, reset, writeMask, title, ns_uvo_dmac::fieldtables::reg, kGlobalNotes);
#include "dma/regs/global_map.def"
#undef DMA_GLOBAL_REGISTER
// Channel offsets are relative to the channel window, so its base is added to put them on the same
// scale as the global offsets.
#define DMA_CHANNEL_KIND(kind, windowOffset, reset, writeMask, title, body)                       \
    addRow(store, ns_uvo_dmac::kChannelWindowBase + windowOffset, #kind, reset, writeMask, title, \
           ns_uvo_dmac::fieldtables::kind, kChannelNotes);
#include "dma/regs/channel_map.def"
#undef DMA_CHANNEL_KIND
    // Sorting after both maps are in merges them by offset. It moves only the rows; the fields and
    // texts they point at stay where they are.
    std::sort(store.rows.begin(), store.rows.end(),
              [](const loom::RegisterRow& a, const loom::RegisterRow& b) { return a.offset < b.offset; });
    return store;
}

}  // namespace

loom::RegisterTable uvoDmacRows() {
    // Initialised on the first call only, so the returned view's pointer stays valid for later
    // callers.
    static const Store store = makeStore();
    return {store.rows.data(), store.rows.size()};
}

unsigned uvoDmacBoardChannels() {
    return boardConfig().NUM_CHANNELS;
}

}  // namespace zrk::docref
