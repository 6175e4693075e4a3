// The core's debug registers: group "Core" (R0 to R15, xPSR and
// "PC_MEMSPACE", which is R15's storage), group "Interrupts" ("NMI" and two
// words per 32 lines) and the read-only group "Status".
#include "cores/tessel_core.h"

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace velk {

namespace {

// Numbers below 16 are R0 to R15 themselves. An interrupt word is its base plus the word index, so
// IRQ_PENDING3 is 0x203; the bases lie 0x100 apart, which leaves room for 256 words each. From
// 0x300 on, the numbers count up by one.
enum TesselRegisterNumber : uint32_t {
    kXpsr = 16,
    kPcMemspace = 17,
    kNmi = 18,
    kIrqLevelBase = 0x100,
    kIrqPendingBase = 0x200,
    kStateRegister = 0x300,
    kVtorRegister,
    kDebugEnablesRegister,
    kAhbsAccessesRegister,
    kAhbsLastAddressRegister,
    kIdauInvalidationsRegister,
    kIdauLastValueRegister,
};

// Values for the readOnly field of a row, hence false for read-write.
constexpr bool kReadWrite = false;
constexpr bool kReadOnly = true;

constexpr const char* kCoreRegisterNames[16] = {"R0", "R1", "R2",  "R3",  "R4",  "R5",  "R6",  "R7",
                                                "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"};

// R0 to R12 share the first description; R13 to R15 have their own.
constexpr uint32_t kFirstNamedRegister = 13;
constexpr const char* kGeneralPurpose = "General-purpose register; plain storage, as nothing executes.";
constexpr const char* kNamedRegisterDescriptions[16 - kFirstNamedRegister] = {
    "Stack pointer, taken from the vector table when the core boots.",
    "Link register, 0xFFFFFFFF after a reset.",
    "Program counter, taken from the reset vector when the core boots.",
};

// Index 14, for example, gives entry 14 - 13 = 1, the link register. The index must stay below 16.
constexpr const char* coreRegisterDescription(uint32_t index) {
    return index < kFirstNamedRegister ? kGeneralPurpose
                                       : kNamedRegisterDescriptions[index - kFirstNamedRegister];
}

// Follows R0 to R15 in the table. NMI stands last so that it opens the group "Interrupts",
// directly before the interrupt words that debugRegisterRows appends.
constexpr TesselRegisterRow kCoreTail[] = {
    {"xPSR", "Core", kXpsr, 32, kReadWrite, "Program status register; plain storage, as nothing executes."},
    {"PC_MEMSPACE", "Core", kPcMemspace, 32, kReadWrite, "The program counter R15 under a second name."},
    {"NMI", "Interrupts", kNmi, 32, kReadWrite, "Non-maskable interrupt: bit 0 its level, bit 1 pending."},
};

constexpr TesselRegisterRow kStatusRows[] = {
    {"STATE", "Status", kStateRegister, 32, kReadOnly, "Run state: 0 held, 1 running, 2 lockup."},
    {"VTOR", "Status", kVtorRegister, 32, kReadOnly, "Base address of the last vector fetch."},
    {"DEBUG_ENABLES", "Status", kDebugEnablesRegister, 32, kReadOnly,
     "Bits 0 to 3: dbgen, niden, spiden and spniden asserted."},
    {"AHBS_ACCESSES", "Status", kAhbsAccessesRegister, 32, kReadOnly,
     "Accesses that reached the slave port ahbs, each answered with an abort."},
    {"AHBS_LAST_ADDRESS", "Status", kAhbsLastAddressRegister, 32, kReadOnly,
     "Address of the last access to the slave port ahbs."},
    {"IDAU_INVALIDATIONS", "Status", kIdauInvalidationsRegister, 32, kReadOnly,
     "Values received on idau_invalidate_region."},
    {"IDAU_LAST_VALUE", "Status", kIdauLastValueRegister, 64, kReadOnly,
     "Last value received on idau_invalidate_region."},
};

loom::QEDIRegisterTableEntry entryOf(const TesselRegisterRow& row) {
    loom::QEDIRegisterTableEntry entry;
    entry.name = row.name;
    entry.groups = row.group;
    entry.registerNumber = row.number;
    entry.bitsWide = row.bitsWide;
    entry.description = row.description;
    entry.accessMode = row.readOnly ? 1 : 0;
    // Announces the read and write functions that debugRegisterTable supplies for this entry.
    entry.hasAccessFuncs = 1;
    return entry;
}

}  // namespace

// The rows and the texts of the interrupt words, which the rows point to.
struct TesselCore::DebugRegisterRows {
    std::vector<TesselRegisterRow> rows;
    // A deque, because adding at its end leaves earlier strings where they are. The rows hold
    // c_str() pointers into them, and a growing vector would move the strings and could leave
    // those pointers dangling.
    std::deque<std::string> texts;

    const char* text(std::string value) { return texts.emplace_back(std::move(value)).c_str(); }
};

// Builds the table on the first call and returns the same one afterwards, so pointers to its rows
// stay good while the core lives. The number of interrupt rows is fixed by wordCount() at that
// first call.
const std::vector<TesselRegisterRow>& TesselCore::debugRegisterRows() {
    if (registerRows_) return registerRows_->rows;
    registerRows_ = std::make_unique<DebugRegisterRows>();
    DebugRegisterRows& made = *registerRows_;
    for (uint32_t i = 0; i < 16; ++i)
        made.rows.push_back({kCoreRegisterNames[i], "Core", i, 32, kReadWrite, coreRegisterDescription(i)});
    made.rows.insert(made.rows.end(), std::begin(kCoreTail), std::end(kCoreTail));
    for (uint32_t k = 0; k < interrupts_.wordCount(); ++k) {
        const std::string lines =
            " of lines " + std::to_string(32 * k) + " to " + std::to_string(32 * k + 31) + ".";
        made.rows.push_back({made.text("IRQ_LEVEL" + std::to_string(k)), "Interrupts", kIrqLevelBase + k, 32,
                             kReadOnly, made.text("Levels" + lines)});
        made.rows.push_back({made.text("IRQ_PENDING" + std::to_string(k)), "Interrupts", kIrqPendingBase + k,
                             32, kReadWrite, made.text("Pending bits" + lines)});
    }
    made.rows.insert(made.rows.end(), std::begin(kStatusRows), std::end(kStatusRows));
    return made.rows;
}

// Both lists grow by one per row, so an entry and its access record have the same position.
loom::OwnDebugRegisters TesselCore::debugRegisterTable() {
    loom::OwnDebugRegisters own;
    for (const TesselRegisterRow& row : debugRegisterRows()) {
        own.entries.push_back(entryOf(row));
        loom::QEDIRegisterAccessFuncs& access = own.accessRecords.emplace_back();
        // Every record binds the same two functions; the register number they are called with
        // selects the register.
        access.read = loom::QEDIRegisterReadFunc::bind<&TesselCore::readRegisterBytes>(this);
        access.write = loom::QEDIRegisterWriteFunc::bind<&TesselCore::writeRegisterBytes>(this);
    }
    return own;
}

// Answers for a number from any row, and 0 for a number that no row has. The interrupt words are
// tested ahead of the switch because their count is known only at run time.
uint64_t TesselCore::readDebugRegister(uint32_t number) {
    if (number < 16) return registers_.r[number];
    if (number >= kIrqLevelBase && number < kIrqLevelBase + interrupts_.wordCount())
        return interrupts_.levelWord(number - kIrqLevelBase);
    if (number >= kIrqPendingBase && number < kIrqPendingBase + interrupts_.wordCount())
        return interrupts_.pendingWord(number - kIrqPendingBase);
    switch (number) {
        case kXpsr:
            return registers_.xpsr;
        case kPcMemspace:
            return registers_.r[TesselRegisterFile::kProgramCounter];
        case kNmi:
            return interrupts_.nmiWord();
        case kStateRegister:
            // The enum's values reach the debugger as they are, so they have to match the 0, 1 and
            // 2 in the description of STATE.
            return static_cast<uint32_t>(state());
        case kVtorRegister:
            return vtor_;
        case kDebugEnablesRegister:
            return debugEnables_;
        case kAhbsAccessesRegister:
            return ahbs_.accesses();
        case kAhbsLastAddressRegister:
            return ahbs_.lastAddress();
        case kIdauInvalidationsRegister:
            return idauInvalidations_;
        case kIdauLastValueRegister:
            return idauLastValue_;
        default:
            return 0;
    }
}

// Takes the low 32 bits of value. Level words and status registers have no branch here, so they
// end in the last else like unknown numbers: the answer is false and nothing changes.
bool TesselCore::writeDebugRegister(uint32_t number, uint64_t value) {
    const auto word = static_cast<uint32_t>(value);
    if (number < 16) {
        registers_.r[number] = word;
    } else if (number == kXpsr) {
        registers_.xpsr = word;
    } else if (number == kPcMemspace) {
        registers_.r[TesselRegisterFile::kProgramCounter] = word;
    } else if (number == kNmi) {
        // Only bit 1 is taken: 2 and 3 ask for pending, 0 and 1 for not pending. The level in bit
        // 0 is not taken from the write.
        interrupts_.setNmiPending((word & 2u) != 0);
    } else if (number >= kIrqPendingBase && number < kIrqPendingBase + interrupts_.wordCount()) {
        interrupts_.setPendingWord(number - kIrqPendingBase, word);
    } else {
        return false;
    }
    return true;
}

// Copies eight bytes whatever the register's width, so out needs room for eight even when the
// register has 32 bits. The answer is 0 for unknown numbers too, with a value of 0.
AccessFuncResult TesselCore::readRegisterBytes(uint32_t number, uint8_t* out, bool) {
    const uint64_t value = readDebugRegister(number);
    std::memcpy(out, &value, sizeof value);
    return 0;
}

// Reads four bytes from in, enough because the registers that accept a write are 32 bits wide. A
// refused write answers 1.
AccessFuncResult TesselCore::writeRegisterBytes(uint32_t number, const uint8_t* in, bool) {
    uint32_t value = 0;
    std::memcpy(&value, in, sizeof value);
    return writeDebugRegister(number, value) ? 0 : 1;
}

}  // namespace velk
