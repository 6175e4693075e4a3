/*
 * Builds a register map from one call per register or field and routes later accesses back to the
 * component's functions. A register's description captures the current group and access pair, a
 * field's takes the pair of its register, and the description's index becomes the id known to the
 * base. Plain, float and symbolic registers are reached through a pointer to their description;
 * string registers and fields come through the RegisterRead and RegisterWrite overrides, which
 * look the description up by id. Group settings therefore affect only what is added after them,
 * and list positions must keep matching the ids.
 */
#include "debug/qedi/qedi_interface.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace glr {

namespace {

// A printf-style format that float registers hand over as their string text; the other kinds of
// register pass null there.
constexpr const char* kFloatRegisterFormat = "%g";

// The pointer access of builder registers: the value pointer is the
// register's description.
AccessFuncResult readThroughDescription(void*, void* valuePointer, uint8_t* outBytes, bool doSideEffects) {
    // The pointer is the one addDescribedRegister gave the base, so the description has to live as
    // long as the registration. The unnamed first argument is bound as null and ignored.
    const auto& description = *static_cast<const QEDIRegisterDescription*>(valuePointer);
    return description.read(description.componentRegisterNumber, outBytes, doSideEffects);
}

AccessFuncResult writeThroughDescription(void*, void* valuePointer, const uint8_t* inBytes,
                                         bool doSideEffects) {
    // The function is the one that was current when the register was added, so a later change of
    // group does not redirect this register.
    const auto& description = *static_cast<const QEDIRegisterDescription*>(valuePointer);
    return description.write(description.componentRegisterNumber, inBytes, doSideEffects);
}

}  // namespace

// Both functions start bound to this object's virtual defaults, so a register added before any
// group still has something to call, and an override in a derived class is what gets called.
QEDIInterface::QEDIInterface(const std::string& instanceName, loom::SimulationContext* context)
    : QEDIBase(instanceName, loom::systemComponentOf(context)),
      currentRead(QEDIRegisterReadAccess::bind<&QEDIInterface::registerReadAccess>(this)),
      currentWrite(QEDIRegisterWriteAccess::bind<&QEDIInterface::registerWriteAccess>(this)) {}

AccessFuncResult QEDIInterface::RegisterRead(uint32_t registerNumber, uint8_t* outBytes, bool doSideEffects) {
    // The id only selects the description. For a field with id 5 in a register numbered 40, the
    // description at 5 holds 40, and 40 is what the access function receives.
    if (const QEDIRegisterDescription* description = descriptionAt(registerNumber)) {
        description->read(description->componentRegisterNumber, outBytes, doSideEffects);
    }
    return 0;
}

AccessFuncResult QEDIInterface::RegisterReadString(uint32_t registerNumber, std::string& out,
                                                   bool doSideEffects) {
    const QEDIRegisterDescription* description = descriptionAt(registerNumber);
    // An unknown id leaves `out` with the text it had before.
    if (description == nullptr) return 0;
    // Starts zeroed, so a read function that writes nothing yields an empty text.
    std::array<uint8_t, kStringRegisterBufferSize> buffer{};
    const AccessFuncResult result =
        description->read(description->componentRegisterNumber, buffer.data(), doSideEffects);
    // Bounds the text even when the read function filled the whole buffer without a terminator.
    buffer.back() = 0;
    out = reinterpret_cast<const char*>(buffer.data());
    return result;
}

AccessFuncResult QEDIInterface::RegisterWrite(uint32_t registerNumber, const uint8_t* inBytes,
                                              bool doSideEffects) {
    if (const QEDIRegisterDescription* description = descriptionAt(registerNumber)) {
        description->write(description->componentRegisterNumber, inBytes, doSideEffects);
    }
    return 0;
}

AccessFuncResult QEDIInterface::RegisterWriteString(uint32_t registerNumber, const std::string& in,
                                                    bool doSideEffects) {
    const QEDIRegisterDescription* description = descriptionAt(registerNumber);
    if (description == nullptr) return 0;
    // The write function gets a pointer and no length, so it has to find the end of the text by
    // the terminator that c_str() supplies.
    return description->write(description->componentRegisterNumber,
                              reinterpret_cast<const uint8_t*>(in.c_str()), doSideEffects);
}

// Leaves the output bytes as they were, so the caller sees whatever it had put there.
AccessFuncResult QEDIInterface::registerReadAccess(uint32_t, uint8_t*, bool) {
    return 0;
}

AccessFuncResult QEDIInterface::registerWriteAccess(uint32_t, const uint8_t*, bool) {
    return 0;
}

// The name becomes a std::string on the way, so it must not be null.
void QEDIInterface::beginRegisterGroup(const char* groupName, QEDIRegisterReadAccess read,
                                       QEDIRegisterWriteAccess write, uint8_t groupFlag) {
    setRegisterAccessors(groupName, read, write, groupFlag);
}

void QEDIInterface::setRegisterAccessors(const std::string& groupName, QEDIRegisterReadAccess read,
                                         QEDIRegisterWriteAccess write, uint8_t groupFlag) {
    // Group and flag have no value that means "keep": each call replaces both, unlike the two
    // functions.
    currentGroup = loom::InternedName(groupName);
    // The two functions are kept independently. Passing only a write binding changes writes and
    // leaves the previous group's read function in use.
    if (read.isSet()) currentRead = read;
    if (write.isSet()) currentWrite = write;
    currentGroupFlag = groupFlag;
}

uint32_t QEDIInterface::addRegister(const std::string& name, uint32_t componentRegisterNumber,
                                    uint32_t bitWidth, const std::string& description, uint32_t accessMode,
                                    uint8_t tableFlag, uint32_t display, int32_t dwarfIndex) {
    // A plain register has neither a string text nor value names, and goes through the pointer
    // access.
    return addDescribedRegister(name, componentRegisterNumber, bitWidth, description, accessMode, tableFlag,
                                {display, dwarfIndex, nullptr, {}, true});
}

uint32_t QEDIInterface::addRegisterWithDwarfIndex(const std::string& name, uint32_t componentRegisterNumber,
                                                  uint32_t bitWidth, const std::string& description,
                                                  uint32_t accessMode, int32_t dwarfIndex, uint8_t tableFlag,
                                                  uint32_t display) {
    // Differs from addRegister only in argument order: here the dwarf index comes before the flag
    // and the display. These are all integers, so the compiler accepts a call that mixes up the
    // two orders.
    return addRegister(name, componentRegisterNumber, bitWidth, description, accessMode, tableFlag, display,
                       dwarfIndex);
}

uint32_t QEDIInterface::addFloatRegister(const std::string& name, uint32_t componentRegisterNumber,
                                         uint32_t bitWidth, const std::string& description,
                                         uint32_t accessMode, uint8_t tableFlag) {
    // Shown as text through the format above and given no dwarf index; its bytes still travel
    // through the pointer access.
    return addDescribedRegister(
        name, componentRegisterNumber, bitWidth, description, accessMode, tableFlag,
        {quorix::QEDI_DISPLAY_TEXT, loom::kNoDwarfIndex, kFloatRegisterFormat, {}, true});
}

uint32_t QEDIInterface::addStringRegister(const std::string& name, uint32_t componentRegisterNumber,
                                          uint32_t bitWidth, const std::string& description,
                                          uint32_t accessMode, uint8_t tableFlag, int32_t) {
    // With the pointer access off, the base's default accessors serve the register, which leads to
    // RegisterReadString and RegisterWriteString here.
    return addDescribedRegister(name, componentRegisterNumber, bitWidth, description, accessMode, tableFlag,
                                {quorix::QEDI_DISPLAY_STRING, loom::kNoDwarfIndex, nullptr, {}, false});
}

uint32_t QEDIInterface::addStringRegister(const std::string& name, uint32_t componentRegisterNumber,
                                          uint32_t bitWidth, const std::string& description, const char*,
                                          uint32_t accessMode, uint8_t tableFlag) {
    // The fifth argument is a number, which selects the overload above instead of calling this one
    // again.
    return addStringRegister(name, componentRegisterNumber, bitWidth, description, accessMode, tableFlag,
                             int32_t{0});
}

uint32_t QEDIInterface::addSymbolicRegister(const std::string& name, uint32_t componentRegisterNumber,
                                            uint32_t bitWidth, const std::string& description,
                                            const std::string& valueNames, uint32_t accessMode,
                                            uint8_t tableFlag, int32_t dwarfIndex) {
    // The description turns the names into the count and the symbols that the base receives.
    return addDescribedRegister(name, componentRegisterNumber, bitWidth, description, accessMode, tableFlag,
                                {quorix::QEDI_DISPLAY_SYMBOLS, dwarfIndex, nullptr, valueNames, true});
}

uint32_t QEDIInterface::addField(const std::string& name, uint32_t lsbOffset, uint32_t bitWidth,
                                 const std::string& description, uint8_t tableFlag, uint32_t display) {
    // Empty value names: the caller's display alone decides how the field shows.
    return addDescribedField(name, lsbOffset, bitWidth, description, tableFlag, display, {});
}

uint32_t QEDIInterface::addRegisterField(const std::string& name, uint32_t lsbOffset, uint32_t bitWidth,
                                         const std::string& description, const std::string& valueNames,
                                         uint8_t tableFlag) {
    return addDescribedField(name, lsbOffset, bitWidth, description, tableFlag, quorix::QEDI_DISPLAY_SYMBOLS,
                             valueNames);
}

void QEDIInterface::reserveRegisters(std::size_t count) {
    // Qualified because this class hides the base's function of the same name; an unqualified call
    // would recurse without end.
    loom::QEDIBase::reserveRegisters(count);
    // `reserve` takes a total, not an increment: with 10 descriptions present and a count of 20,
    // it asks for room for 30.
    registerDescriptions.reserve(registerDescriptions.size() + count);
}

std::string QEDIInterface::registerName(uint32_t index) const {
    const QEDIRegisterDescription* description = descriptionAt(index);
    return description != nullptr ? description->registerName.str() : std::string();
}

void QEDIInterface::copyStringRegisterText(std::string_view text, uint8_t* buffer) {
    // One byte is held back for the terminator: a text of 300 characters is cut to 255, with the
    // zero at index 255. After a shorter text, the bytes behind the terminator stay as they were.
    const std::size_t length = std::min(text.size(), kStringRegisterBufferSize - 1);
    std::copy_n(text.data(), length, buffer);
    buffer[length] = 0;
}

uint32_t QEDIInterface::addDescribedRegister(const std::string& name, uint32_t componentRegisterNumber,
                                             uint32_t bitWidth, const std::string& description,
                                             uint32_t accessMode, uint8_t tableFlag,
                                             const RegisterShape& shape) {
    // The description has to exist before the base hears of the register, because its index serves
    // as the id and its address as the value pointer.
    QEDIRegisterDescription& added = appendDescription(currentRead, currentWrite, componentRegisterNumber,
                                                       name, description, shape.valueNames);
    // Fields added from now on belong to this register. The pointer survives growth of the list,
    // since each description is a heap object of its own and only the owning pointers move.
    currentRegister = &added;
    const loom::QEDIReadViaPointer readViaPointer =
        shape.pointerAccess ? loom::QEDIReadViaPointer(nullptr, &readThroughDescription)
                            : loom::QEDIReadViaPointer();
    const loom::QEDIWriteViaPointer writeViaPointer =
        shape.pointerAccess ? loom::QEDIWriteViaPointer(nullptr, &writeThroughDescription)
                            : loom::QEDIWriteViaPointer();
    // The description is passed as the value pointer, which is how the two pointer functions get
    // back to the register they serve. String registers pass null there, matching their empty
    // accessors.
    addRegisterWithAccessors(added.registerName.str().c_str(), added.groupName.str().c_str(), added.index,
                             bitWidth, shape.display, added.description.str().c_str(), accessMode,
                             readViaPointer, writeViaPointer, shape.pointerAccess ? &added : nullptr,
                             tableFlag, 0, shape.stringText, added.valueNameCount(), added.symbols(),
                             currentGroupFlag, 0, {}, {}, {}, {}, shape.dwarfIndex, 0, 0, 0, 0, 0);
    return added.index;
}

uint32_t QEDIInterface::addDescribedField(const std::string& name, uint32_t lsbOffset, uint32_t bitWidth,
                                          const std::string& description, uint8_t tableFlag, uint32_t display,
                                          std::string_view valueNames) {
    // A field borrows its functions and component number from its register, so there must be one
    // to borrow from.
    if (currentRegister == nullptr) {
        throw std::logic_error("QEDIInterface: field '" + name + "' added before any register");
    }
    const QEDIRegisterDescription& owner = *currentRegister;
    // Taking the functions from the owner rather than the current pair keeps a field with its
    // register even if setRegisterAccessors ran in between. `owner` stays valid across the append.
    const QEDIRegisterDescription& added = appendDescription(
        owner.read, owner.write, owner.componentRegisterNumber, name, description, valueNames);
    // The base is told the owner's id, not the component's number, to tie the field to its
    // register.
    QEDIBase::addRegisterField(added.registerName.str().c_str(), owner.index, bitWidth, display,
                               added.description.str().c_str(), lsbOffset, tableFlag, nullptr,
                               added.valueNameCount(), added.symbols());
    return added.index;
}

QEDIRegisterDescription& QEDIInterface::appendDescription(
    QEDIRegisterReadAccess read, QEDIRegisterWriteAccess write, uint32_t componentRegisterNumber,
    const std::string& name, const std::string& description, std::string_view valueNames) {
    // The position in the list is the id, and fields take positions too: a register at 3 with two
    // fields uses 3, 4 and 5, so the next register gets 6. Removing or reordering entries would
    // break every id handed out.
    const auto index = static_cast<uint32_t>(registerDescriptions.size());
    registerDescriptions.push_back(std::make_unique<QEDIRegisterDescription>(
        read, write, componentRegisterNumber, currentGroup, name, description, index, valueNames));
    return *registerDescriptions.back();
}

const QEDIRegisterDescription* QEDIInterface::descriptionAt(uint32_t index) const {
    // The one bounds check for ids: callers need only test for null, and an empty list rejects
    // every id.
    return index < registerDescriptions.size() ? registerDescriptions[index].get() : nullptr;
}

}  // namespace glr
