// Building the register map: table entries, their default accessors,
// compound registers and groups.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "debug/core/text_field.h"
#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_register_bits.h"

namespace loom {

namespace {

// Builds the register tables that the debugger queries read. buildRegisterMap walks a table of
// entries, while addRegisterWithAccessors and addRegisterField make one entry from their
// arguments; all of them end in AddRegister, which fills in accessors, links parts to their
// register and enters the register in its groups. registerTable, subRegisterCounts and
// registerForwards grow together, so one index fits all three, and groupRegisters, groupForwards
// and groupRegisterIdBase do the same for group ids. A whole register must be added before its
// parts. Names, texts and symbols are kept by pointer and have to outlive the tables.
constexpr const char* kProgramCounterRegisterName = "PC_MEMSPACE";

// Format strings for the two reasons a default accessor is refused. defaultVariableAccessor passes
// two ints, the table index and then the offset or width, so each text needs exactly two %d in
// that order.
struct DefaultAccessorMessages {
    const char* lsbOffset;
    const char* bitWidth;
};

constexpr DefaultAccessorMessages kDefaultReaderMessages{
    "QEDIBase::AddRegister: Cannot assign default register access read function for register table entry "
    "%d, LSB offset %d\n",
    "QEDIBase::AddRegister: Cannot assign default register access read function for register table entry "
    "%d, bitwidth %d\n"};
constexpr DefaultAccessorMessages kDefaultWriterMessages{
    "QEDIBase::AddRegister: Cannot assign default register access write function for register table entry "
    "%d, LSB offset %d\n",
    "QEDIBase::AddRegister: Cannot assign default register access write function for register table entry "
    "%d, bitwidth %d\n"};

// The default accessor of a register kept in a plain variable: none (and a
// message) when the register sits at an offset or has an unusual width.
template <typename Accessor>
Accessor defaultVariableAccessor(const QEDIRegisterTableEntry& entry, uint32_t index,
                                 Accessor (*makeAccessor)(uint32_t),
                                 const DefaultAccessorMessages& messages) {
    // The variable accessors are chosen by width alone and know nothing of an offset, so a
    // register that starts above bit 0 gets an empty accessor. It is still added to the table.
    if (entry.lsbOffset != 0) {
        std::fprintf(stderr, messages.lsbOffset, static_cast<int>(index), static_cast<int>(entry.lsbOffset));
        return {};
    }
    Accessor accessor = makeAccessor(entry.bitsWide);
    // An unset accessor means that makeAccessor has none for this width; it is returned all the
    // same, and the caller stores it.
    if (!accessor.isSet()) {
        std::fprintf(stderr, messages.bitWidth, static_cast<int>(index), static_cast<int>(entry.bitsWide));
    }
    return accessor;
}

// Without a pointer accessor in one direction, a register gets the base's
// own accessor (without a value pointer) or the plain-variable one (with one,
// unless the pointer is to a string register's std::string).
template <auto BaseAccessor, auto BaseStringAccessor, typename PointerAccessor, typename NumberAccessor,
          typename StringAccessor>
void assignDefaultAccessor(QEDIBase& base, QEDIRegisterTableEntry& entry, uint32_t index,
                           PointerAccessor QEDIRegisterTableEntry::*viaPointer,
                           NumberAccessor QEDIRegisterTableEntry::*byNumber,
                           StringAccessor QEDIRegisterTableEntry::*asString,
                           PointerAccessor (*makeVariableAccessor)(uint32_t),
                           const DefaultAccessorMessages& messages) {
    const bool isString = entry.display == quorix::QEDI_DISPLAY_STRING;
    // An accessor that came with the register takes precedence over every default.
    if ((entry.*viaPointer).isSet()) {
        return;
    }
    if (entry.valuePointer == nullptr) {
        // A string register that brought its own string accessor also goes this way, so its
        // by-number accessor is filled in if it is missing. One without a string accessor gets
        // only the base's string accessor.
        if (!isString || (entry.*asString).isSet()) {
            if (!(entry.*byNumber).isSet()) {
                entry.*byNumber = NumberAccessor::template bind<BaseAccessor>(&base);
            }
        } else {
            entry.*asString = StringAccessor::template bind<BaseStringAccessor>(&base);
        }
    } else if (!isString) {
        entry.*viaPointer = defaultVariableAccessor(entry, index, makeVariableAccessor, messages);
    }
}

void assignDefaultAccessors(QEDIBase& base, QEDIRegisterTableEntry& entry, uint32_t index) {
    using Entry = QEDIRegisterTableEntry;
    // Reading and writing are settled separately, so a register may have a reader of its own and
    // still get the default writer.
    assignDefaultAccessor<&QEDIBase::RegisterRead, &QEDIBase::RegisterReadString>(
        base, entry, index, &Entry::readViaPointer, &Entry::read, &Entry::readString, &defaultPointerReader,
        kDefaultReaderMessages);
    assignDefaultAccessor<&QEDIBase::RegisterWrite, &QEDIBase::RegisterWriteString>(
        base, entry, index, &Entry::writeViaPointer, &Entry::write, &Entry::writeString,
        &defaultPointerWriter, kDefaultWriterMessages);
}

quorix::QEDIRegisterInfo_t makeRegisterInfo(const QEDIRegisterTableEntry& entry, uint32_t index) {
    quorix::QEDIRegisterInfo_t info;
    copyToField1024(info.name, entry.name);
    copyToField1024(info.description, entry.description);
    info.registerId = index;
    info.bitsWide = entry.bitsWide;
    info.tableFlag = entry.tableFlag;
    info.display = entry.display;
    // Symbols are handed over only for the symbol display, and the text below only for the text
    // display; for other displays these fields stay as the new record has them.
    if (entry.display == quorix::QEDI_DISPLAY_SYMBOLS) {
        info.symbolCount = entry.symbolCount;
        info.symbols = entry.symbols;
    }
    if (entry.display == quorix::QEDI_DISPLAY_TEXT) {
        copyToField1024(info.stringText, entry.stringText);
    }
    info.lsbOffset = entry.lsbOffset;
    // A negative index turns into a large unsigned one: -1 becomes 0xFFFFFFFF.
    info.dwarfIndex = static_cast<uint32_t>(entry.dwarfIndex);
    info.flagH = entry.flagH;
    info.accessMode = entry.accessMode;
    return info;
}

// Calls visit with each name of a comma-separated group list, trimmed, in
// order; empty ones are left out. The names point into `groups`.
template <class Visit>
void forEachGroupName(const char* groups, Visit visit) {
    static constexpr std::string_view kBlanks = " \t\r\n\f\v";
    // A null list counts as an empty one, so the register ends up in no group.
    const std::string_view text = groups != nullptr ? groups : "";
    std::size_t begin = 0;
    while (begin <= text.size()) {
        // Without a further comma the piece runs to the end of the text. " CORE ,, FPU" gives
        // "CORE" and "FPU"; the empty piece between the commas has no character that is not blank
        // and is skipped.
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        const std::string_view piece = text.substr(begin, comma - begin);
        const std::size_t first = piece.find_first_not_of(kBlanks);
        if (first != std::string_view::npos)
            visit(piece.substr(first, piece.find_last_not_of(kBlanks) - first + 1));
        // After the last piece this is one past the text's size, which ends the loop.
        begin = comma + 1;
    }
}

// Shared by the four base accessors below. It prints on every call, so each access to such a
// register gives a line of output.
AccessFuncResult reportMissingRegisterAccessor(const char* operation, const std::string& instanceName) {
    std::printf("QEDIBase::%s not implemented for component '%s'\n", operation,
                instanceName.empty() ? "<Unknown>" : instanceName.c_str());
    return quorix::QEDI_RET_NOT_SUPPORTED;
}

}  // namespace

void QEDIBase::buildRegisterMap(const QEDIRegisterTableEntry* table, uint32_t entryCount,
                                const QEDIRegisterAccessFuncs* accessRecords, uint32_t,
                                const QEDIParameterAccess* parameterAccessRecords,
                                uint32_t parameterAccessCount,
                                const quorix::QEDIParameterInfo_t* parameterInfoRecords,
                                uint32_t parameterInfoCount) {
    // These three are reset on every call, also when the registers have been added already.
    pcRegisterIndex = -1;
    cachedCycleCount = -2;
    cachedProgramCounter = -1;
    // Registers and parameters are added on the first call only; a second one would otherwise
    // append every register again under new ids.
    if (featureCountsDone) {
        return;
    }
    featureCountsDone = true;
    targetFeatures.memorySpaceCount = static_cast<uint32_t>(memorySpaces.size());
    if (table != nullptr) {
        reserveRegisters(entryCount);
        uint32_t nextAccessRecord = 0;
        for (uint32_t j = 0; j < entryCount; ++j) {
            const QEDIRegisterTableEntry& entry = table[j];
            // Access records are packed: only entries with hasAccessFuncs set use one up. Entries
            // flagged 1, 0, 1 take record 0, an empty record and record 1, so the records must be
            // in table order, with one for each flagged entry.
            const bool takesRecord = entry.hasAccessFuncs != 0 && accessRecords != nullptr;
            AddRegister(entry, takesRecord ? accessRecords[nextAccessRecord++] : QEDIRegisterAccessFuncs{});
            if (entry.name != nullptr && std::strcmp(entry.name, kProgramCounterRegisterName) == 0) {
                pcRegisterIndex = static_cast<int32_t>(j);
            }
        }
    }
    addParameters(parameterAccessRecords, parameterAccessCount, parameterInfoRecords, parameterInfoCount);
}

void QEDIBase::reserveRegisters(std::size_t count) {
    // Only capacity is reserved here; AddRegister works without it, at the price of more
    // reallocations.
    registerTable.reserve(registerTable.size() + count);
    subRegisterCounts.reserve(subRegisterCounts.size() + count);
    registersById.reserve(count);
    registerForwards.reserve(registerForwards.size() + count);
}

bool QEDIBase::AddRegister(const QEDIRegisterTableEntry& entry, const QEDIRegisterAccessFuncs& record) {
    // The id the register will have if it is added. It is valid because registerTable is appended
    // to only once, further down.
    const auto index = static_cast<uint32_t>(registerTable.size());
    QEDIRegisterTableEntry copy = entry;
    // Pointer and accessors come from the record even where it is empty, so any that the passed
    // entry holds are dropped.
    copy.valuePointer = record.valuePointer;
    copy.readViaPointer = record.readViaPointer;
    copy.writeViaPointer = record.writeViaPointer;
    copy.read = record.read;
    copy.readString = record.readString;
    copy.write = record.write;
    copy.writeString = record.writeString;

    // A whole register is filed under its own number and a part under the number of its register,
    // so one lookup gives the register followed by its parts.
    if (copy.compoundRegisterNumber == kNoCompoundRegister) {
        registersById.add(copy.registerNumber, index);
    } else {
        const auto compoundNumber = static_cast<uint32_t>(copy.compoundRegisterNumber);
        const QEDIRegisterIndex::Registers parts = registersById.of(compoundNumber);
        // Returns before any table is changed, so a refused part leaves no trace and its index
        // goes to the next register.
        if (parts.empty()) {
            std::printf(
                "QEDIBase::construct, component '%s':  Component register '%s' references no existing "
                "compound register with registerId %d. The register is not added.\n",
                instanceName.c_str(), copy.name != nullptr ? copy.name : "",
                static_cast<int>(copy.compoundRegisterNumber));
            return false;
        }
        const uint32_t compound = parts.front();
        // Makes registerInfoOf report the register as compound from its first part on.
        ++subRegisterCounts[compound];
        registersById.add(compoundNumber, index);
        // A part takes the groups of its register and ignores its own list, so it is listed and
        // counted in the same groups as the whole.
        copy.groups = registerTable[compound].groups;
        copy.flagH = registerTable[compound].flagH;
    }

    assignDefaultAccessors(*this, copy, index);
    subRegisterCounts.push_back(0);
    registerTable.push_back(copy);
    // An empty record without an owner, which keeps registerForwards in step with registerTable.
    // Imported registers can then follow at the next index.
    registerForwards.emplace_back();

    forEachGroupName(copy.groups, [&](std::string_view name) {
        auto group = registerGroupsByName.find(name);
        if (group != registerGroupsByName.end()) {
            // A name given twice in one list counts the register twice and also lists it twice
            // below, so the count still matches the member list.
            ++group->second.registerCount;
        } else {
            // The map's size before the insertion is the new id: the third group gets 2, the same
            // index that groupRegisters gives it below. The properties flag comes from the group's
            // first register; later ones do not change it.
            const QEDIOwnRegisterGroup created{static_cast<uint32_t>(registerGroupsByName.size()), 1,
                                               copy.groupPropertiesFlag};
            group = registerGroupsByName.emplace(std::string(name), created).first;
            groupForwards.emplace_back();
            groupRegisterIdBase.push_back(0);
            ++targetFeatures.registerGroupCount;
            groupRegisters.emplace_back();
        }
        groupRegisters[group->second.groupId].push_back(index);
    });
    return true;
}

quorix::QEDIRegisterInfo_t QEDIBase::registerInfoOf(uint32_t index) const {
    quorix::QEDIRegisterInfo_t info = makeRegisterInfo(registerTable[index], index);
    info.subRegisterCount = subRegisterCounts[index];
    // Derived from the count at the time of the query, so parts added later are included.
    info.isCompound = info.subRegisterCount != 0 ? 1 : 0;
    return info;
}

bool QEDIBase::addRegisterWithAccessors(
    const char* name, const char* groups, uint32_t registerNumber, uint32_t bitsWide, uint32_t display,
    const char* description, uint32_t accessMode, QEDIReadViaPointer readViaPointer,
    QEDIWriteViaPointer writeViaPointer, void* valuePointer, uint8_t tableFlag, uint8_t flagH,
    const char* stringText, uint32_t symbolCount, const void* symbols, uint8_t groupPropertiesFlag,
    uint8_t hasAccessFuncs, QEDIRegisterReadFunc read, QEDIRegisterReadStringFunc readString,
    QEDIRegisterWriteFunc write, QEDIRegisterWriteStringFunc writeString, int32_t dwarfIndex,
    uint32_t extraValueA, uint32_t extraValueB, uint8_t extraFlag, uint8_t readBreakpointPossible,
    uint8_t writeBreakpointPossible) {
    QEDIRegisterTableEntry entry;
    entry.name = name;
    entry.groups = groups;
    entry.registerNumber = registerNumber;
    entry.bitsWide = bitsWide;
    entry.display = display;
    entry.description = description;
    entry.accessMode = accessMode;
    entry.tableFlag = tableFlag;
    entry.flagH = flagH;
    entry.stringText = stringText;
    entry.symbolCount = symbolCount;
    entry.symbols = symbols;
    entry.groupPropertiesFlag = groupPropertiesFlag;
    entry.hasAccessFuncs = hasAccessFuncs;
    entry.dwarfIndex = dwarfIndex;
    entry.extraValueA = extraValueA;
    entry.extraValueB = extraValueB;
    entry.extraFlag = extraFlag;
    entry.readBreakpointPossible = readBreakpointPossible;
    entry.writeBreakpointPossible = writeBreakpointPossible;
    // The pointer and accessors travel in a record and not in the entry, because AddRegister takes
    // them from there alone.
    const QEDIRegisterAccessFuncs record{valuePointer, readViaPointer, writeViaPointer, read,
                                         readString,   write,          writeString};
    return AddRegister(entry, record);
}

bool QEDIBase::addRegisterField(const char* name, uint32_t registerNumber, uint32_t bitsWide,
                                uint32_t display, const char* description, uint32_t lsbOffset,
                                uint8_t tableFlag, const char* stringText, uint32_t symbolCount,
                                const void* symbols) {
    QEDIRegisterTableEntry entry;
    entry.name = name;
    // Just a placeholder, as AddRegister puts in the groups of the register that this field
    // belongs to.
    entry.groups = "";
    entry.registerNumber = registerNumber;
    entry.bitsWide = bitsWide;
    entry.display = display;
    entry.description = description;
    entry.lsbOffset = lsbOffset;
    entry.tableFlag = tableFlag;
    entry.stringText = stringText;
    entry.symbolCount = symbolCount;
    entry.symbols = symbols;
    // Ties the field to the register with the same number: a field given number 3 becomes a part
    // of register 3, which must already exist or the result is false. Both share the number that
    // accessors are called with, and lsbOffset picks the field's bits.
    entry.compoundRegisterNumber = static_cast<int32_t>(registerNumber);
    return AddRegister(entry, QEDIRegisterAccessFuncs{});
}

// Bound by assignDefaultAccessor to registers that have neither a value pointer nor a reader of
// their own. It leaves the buffer untouched.
AccessFuncResult QEDIBase::RegisterRead(uint32_t, uint8_t*, bool) {
    return reportMissingRegisterAccessor("RegisterRead", instanceName);
}

// The counterpart for string registers without a string reader; the text passed in is not changed.
AccessFuncResult QEDIBase::RegisterReadString(uint32_t, std::string&, bool) {
    return reportMissingRegisterAccessor("RegisterReadString", instanceName);
}

// Bound in the same way for writing; the value is dropped and the caller is told through the
// result.
AccessFuncResult QEDIBase::RegisterWrite(uint32_t, const uint8_t*, bool) {
    return reportMissingRegisterAccessor("RegisterWrite", instanceName);
}

AccessFuncResult QEDIBase::RegisterWriteString(uint32_t, const std::string&, bool) {
    return reportMissingRegisterAccessor("RegisterWriteString", instanceName);
}

}  // namespace loom
