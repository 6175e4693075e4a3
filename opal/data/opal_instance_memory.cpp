/*
 * Prepares what the memory add-on's handlers work on: the spaces, the translations and the
 * delegates behind them. Delegates are set first and entries added after, because an entry copies
 * the delegate current at that moment: with A set, space 0 added, B set and space 1 added, space 0
 * still calls A. The handlers then look a space up by its id and call the copy in its entry.
 */
#include "opal/data/opal_instance_memory.h"

namespace opal {
namespace r0main {

OpalInstanceMemory::OpalInstanceMemory(OpalInstance* instance) {
    // Set before any space can be added, so that a space without a sideband delegate of its own
    // still has one to call; memory_getSidebandInfo calls it without a test.
    sidebandDelegate_.set(this, &noSideband);
    if (instance) attach(instance);
}

void OpalInstanceMemory::attach(OpalInstance* instance) {
    instance_ = instance;
    logger.name = instance->getInstName();
    registerAddonFunctions(*instance, this, kFunctions, "OpalInstanceMemory");
}

OpalErrorCode OpalInstanceMemory::noSideband(void*, const MemorySpaceInfo&, uint64_t, const MemoryAttributes&,
                                             const std::vector<std::string>&, MemoryAttributes&) {
    return E_ok;
}

void OpalInstanceMemory::setReadDelegate(void* object, MemoryReadDelegate::Function function) {
    readDelegate_.set(object, function);
}

void OpalInstanceMemory::setWriteDelegate(void* object, MemoryWriteDelegate::Function function) {
    writeDelegate_.set(object, function);
}

void OpalInstanceMemory::setTranslateDelegate(void* object, MemoryTranslateDelegate::Function function) {
    translateDelegate_.set(object, function);
}

void OpalInstanceMemory::setSidebandDelegate(void* object, MemorySidebandDelegate::Function function) {
    sidebandDelegate_.set(object, function);
}

MemorySpaceEntry& OpalInstanceMemory::addMemorySpace(const std::string& name) {
    MemorySpaceEntry& entry = spaces_.emplace_back();
    // Taken after the append, so the first space gets 0. The handlers use the id as an index into
    // spaces_, so it must stay equal to the position.
    entry.info.spaceId = spaces_.size() - 1;
    entry.info.name = name;
    entry.readDelegate = readDelegate_;
    entry.writeDelegate = writeDelegate_;
    entry.sidebandDelegate = sidebandDelegate_;
    return entry;
}

AddressTranslationEntry& OpalInstanceMemory::addAddressTranslation(uint64_t inSpaceId, uint64_t outSpaceId,
                                                                   const std::string& description) {
    return translations_.emplace_back(
        AddressTranslationEntry{inSpaceId, outSpaceId, description, translateDelegate_});
}

}  // namespace r0main
}  // namespace opal
