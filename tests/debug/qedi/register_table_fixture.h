// Small register tables and the helpers the register tests share: a debug
// interface whose caches can be looked at, components that keep registers by
// number, and one-record reads, writes and listings.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "debug/qedi/qedi_base.h"

namespace regtest {

constexpr uint64_t kProgramCounterValue = 0x8000'1234;
constexpr uint64_t kSystemCycles = 5000;

// A debug interface that shows the caches of the register paths. It also
// stands in for the operations of the interface's core that these paths call
// (target features as kept, a fixed program counter and cycle count) and
// stores subcomponent interfaces under "<instance>.<child>" itself.
class WatchedInterface : public loom::QEDIBase {
public:
    explicit WatchedInterface(const std::string& name) : QEDIBase(name, nullptr) {}

    quorix::QEDIReturn_t QEDIGetTargetFeatures(quorix::QEDITargetFeatures_t* features) override {
        targetFeatures.writeTo(*features);
        return quorix::QEDI_RET_OK;
    }
    uint64_t QEDIGetProgramCounter() override { return kProgramCounterValue; }
    quorix::QEDIReturn_t QEDIGetCycleCount(uint64_t& count, bool systemCycles) override {
        count = systemCycles ? kSystemCycles : 0;
        return quorix::QEDI_RET_OK;
    }

    void addChild(quorix::QEDI* child, const std::string& childName) {
        subcomponentInterfaces[instanceName + "." + childName] = child;
    }
    void setProgramCounterRegister(uint32_t id) { targetFeatures.pcRegisterId = id; }
    uint32_t groupCount() const { return targetFeatures.registerGroupCount; }
    int64_t cachedPc() const { return cachedProgramCounter; }
    int64_t cachedCycles() const { return cachedCycleCount; }
    int32_t pcIndex() const { return pcRegisterIndex; }
};

// Registers a component reads and writes by number, each of the size given
// when it is set; what the accessors were asked is kept.
struct NumberedRegisters {
    std::map<uint32_t, std::vector<uint8_t>> bytes;
    std::map<uint32_t, std::string> texts;
    std::vector<std::string> textWrites;
    std::vector<bool> readSideEffects;
    std::vector<bool> writeSideEffects;

    AccessFuncResult read(uint32_t number, uint8_t* out, bool doSideEffects) {
        readSideEffects.push_back(doSideEffects);
        const std::vector<uint8_t>& value = bytes[number];
        std::copy(value.begin(), value.end(), out);
        return 0;
    }
    AccessFuncResult write(uint32_t number, const uint8_t* in, bool doSideEffects) {
        writeSideEffects.push_back(doSideEffects);
        std::vector<uint8_t>& value = bytes[number];
        std::copy(in, in + value.size(), value.begin());
        return 0;
    }
    AccessFuncResult readString(uint32_t number, std::string& out, bool) {
        out = texts[number];
        return 0;
    }
    AccessFuncResult writeString(uint32_t number, const std::string& in, bool) {
        texts[number] = in;
        textWrites.push_back(in);
        return 0;
    }

    loom::QEDIRegisterAccessFuncs access() {
        loom::QEDIRegisterAccessFuncs record;
        record.read = loom::QEDIRegisterReadFunc::bind<&NumberedRegisters::read>(this);
        record.write = loom::QEDIRegisterWriteFunc::bind<&NumberedRegisters::write>(this);
        record.readString = loom::QEDIRegisterReadStringFunc::bind<&NumberedRegisters::readString>(this);
        record.writeString = loom::QEDIRegisterWriteStringFunc::bind<&NumberedRegisters::writeString>(this);
        return record;
    }
};

inline loom::QEDIRegisterTableEntry registerEntry(const char* name, const char* groups, uint32_t number,
                                                  uint32_t bitsWide, uint32_t display = 0) {
    loom::QEDIRegisterTableEntry entry;
    entry.name = name;
    entry.groups = groups;
    entry.registerNumber = number;
    entry.bitsWide = bitsWide;
    entry.display = display;
    entry.description = name;
    return entry;
}

// The accessor record of a register kept in `variable`, with the default
// accessors for its width.
inline loom::QEDIRegisterAccessFuncs variableAccess(void* variable) {
    loom::QEDIRegisterAccessFuncs record;
    record.valuePointer = variable;
    return record;
}

inline quorix::QEDIRegisterValue_t valueRecord(uint32_t id, uint16_t chunk = 0, uint64_t low = 0,
                                               uint64_t high = 0) {
    quorix::QEDIRegisterValue_t value;
    value.registerId = id;
    value.chunkIndex = chunk;
    std::memcpy(value.bytes, &low, sizeof low);
    std::memcpy(value.bytes + sizeof low, &high, sizeof high);
    return value;
}

inline quorix::QEDIRegisterValue_t textRecord(uint32_t id, uint16_t chunk, const std::string& text) {
    quorix::QEDIRegisterValue_t value = valueRecord(id, chunk);
    text.copy(reinterpret_cast<char*>(value.bytes), sizeof value.bytes);
    return value;
}

// The two 64-bit halves of a chunk, least significant first.
inline std::array<uint64_t, 2> chunkWords(const quorix::QEDIRegisterValue_t& value) {
    std::array<uint64_t, 2> words;
    std::memcpy(words.data(), value.bytes, sizeof value.bytes);
    return words;
}

inline quorix::QEDIRegisterValue_t readOne(quorix::QEDI& qedi, uint32_t id, uint16_t chunk = 0) {
    quorix::QEDIRegisterValue_t value = valueRecord(id, chunk, ~uint64_t{0}, ~uint64_t{0});
    uint32_t done = 0;
    EXPECT_EQ(qedi.QEDIRegisterRead(1, &value, &done, 0), quorix::QEDI_RET_OK);
    EXPECT_EQ(done, 1u);
    return value;
}

inline std::array<uint64_t, 2> readWords(quorix::QEDI& qedi, uint32_t id, uint16_t chunk = 0) {
    return chunkWords(readOne(qedi, id, chunk));
}

inline void writeOne(quorix::QEDI& qedi, const quorix::QEDIRegisterValue_t& value) {
    uint32_t done = 0;
    EXPECT_EQ(qedi.QEDIRegisterWrite(1, &value, &done, 1), quorix::QEDI_RET_OK);
    EXPECT_EQ(done, 1u);
}

inline std::vector<std::string> groupNames(quorix::QEDI& qedi, uint32_t start = 0, uint32_t count = 64) {
    std::vector<quorix::QEDIRegisterGroup_t> groups(64);
    uint32_t listed = 0;
    EXPECT_EQ(qedi.QEDIGetRegisterGroups(start, count, &listed, groups.data()), quorix::QEDI_RET_OK);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < listed; ++i) {
        names.emplace_back(groups[i].name);
    }
    return names;
}

// "name=id" of each listed register.
inline std::vector<std::string> mapEntries(quorix::QEDI& qedi, uint32_t groupId, uint32_t start = 0,
                                           uint32_t count = 64) {
    std::vector<quorix::QEDIRegisterInfo_t> infos(64);
    uint32_t listed = 0;
    EXPECT_EQ(qedi.QEDIGetRegisterMap(groupId, start, count, &listed, infos.data()), quorix::QEDI_RET_OK);
    std::vector<std::string> entries;
    for (uint32_t i = 0; i < listed; ++i) {
        entries.push_back(std::string(infos[i].name) + "=" + std::to_string(infos[i].registerId));
    }
    return entries;
}

inline std::vector<uint32_t> subRegisters(quorix::QEDI& qedi, uint32_t id, uint32_t start = 0,
                                          uint32_t count = 16) {
    std::vector<uint32_t> ids(16);
    uint32_t listed = 0;
    EXPECT_EQ(qedi.QEDIGetSubRegisters(id, start, count, &listed, ids.data()), quorix::QEDI_RET_OK);
    ids.resize(listed);
    return ids;
}

}  // namespace regtest
