/*
 * Wraps a debug interface so that scripts can use names where the interface wants ids. Each
 * register access first lists the groups, then the register map, to find the id; each parameter
 * access first fetches the parameter's info for its id and data type. Failed lookups and reads end
 * in fail() with the step name given at construction, while parameter writes hand their status
 * back to the caller.
 */
#include "debug_view.h"

#include <cstring>
#include <vector>

#include "debug/core/text_field.h"
#include "script_check.h"

namespace periph_rig {

namespace {

constexpr uint32_t kAllRegisterGroups = 0xFFFFFFFFu;
constexpr uint32_t kWithSideEffects = 1;

// Checks the pointer before it is dereferenced, so the constructor can bind its reference member
// directly in the initializer list.
quorix::QEDI& checkedTarget(quorix::QEDI* target, const std::string& step) {
    if (!target) fail(step, "no debug interface");
    return *target;
}

}  // namespace

DebugView::DebugView(quorix::QEDI* target, const std::string& step)
    : target_(checkedTarget(target, step)), step_(step) {}

// The feature record gives the number of groups to make room for; the list is then cut to the
// number actually delivered. With no groups the second call is skipped and the result is empty.
std::vector<quorix::QEDIRegisterGroup_t> DebugView::registerGroups() {
    quorix::QEDITargetFeatures_t features;
    if (target_.QEDIGetTargetFeatures(&features) != quorix::QEDI_RET_OK) fail(step_, "no target features");
    std::vector<quorix::QEDIRegisterGroup_t> groups(features.registerGroupCount);
    uint32_t groupCount = 0;
    if (!groups.empty() && target_.QEDIGetRegisterGroups(0, features.registerGroupCount, &groupCount,
                                                         groups.data()) != quorix::QEDI_RET_OK)
        fail(step_, "no register groups");
    groups.resize(groupCount);
    return groups;
}

uint32_t DebugView::registerId(const std::string& name) {
    const std::vector<quorix::QEDIRegisterGroup_t> groups = registerGroups();
    uint32_t registerCount = 0;
    // The groups' counts added together size one buffer for the whole map: groups of 16 and 4
    // registers need 20 entries.
    for (const quorix::QEDIRegisterGroup_t& g : groups) registerCount += g.registerCount;
    std::vector<quorix::QEDIRegisterInfo_t> infos(registerCount);
    uint32_t listed = 0;
    if (!infos.empty() && target_.QEDIGetRegisterMap(kAllRegisterGroups, 0, registerCount, &listed,
                                                     infos.data()) != quorix::QEDI_RET_OK)
        fail(step_, "no register map");
    // Only the first `listed` entries were filled in. If a name occurs in several groups, the
    // first one listed wins.
    for (uint32_t i = 0; i < listed; ++i)
        if (name == infos[i].name) return infos[i].registerId;
    fail(step_, "no register named " + name);
}

std::vector<std::string> DebugView::parameterNames() {
    // At most this many names are returned; an interface with more parameters has its list cut off
    // here.
    constexpr uint32_t kMostListed = 16;
    std::vector<quorix::QEDIParameterInfo_t> infos(kMostListed);
    uint32_t listed = 0;
    const quorix::QEDIReturn_t status = target_.QEDIGetParameters(0, kMostListed, &listed, infos.data());
    // An interface without a parameter list is a valid case and gives an empty result; any other
    // status but OK fails the script.
    if (status == quorix::QEDI_RET_NOT_SUPPORTED) return {};
    if (status != quorix::QEDI_RET_OK) fail(step_, "no parameter list");
    std::vector<std::string> names;
    for (uint32_t i = 0; i < listed; ++i) names.push_back(infos[i].name);
    return names;
}

std::vector<std::string> DebugView::registersIn(const std::string& group) {
    const std::vector<quorix::QEDIRegisterGroup_t> groups = registerGroups();
    std::vector<std::string> names;
    for (const quorix::QEDIRegisterGroup_t& g : groups) {
        if (group != g.name) continue;
        std::vector<quorix::QEDIRegisterInfo_t> infos(g.registerCount);
        uint32_t listed = 0;
        // Passing the group's own id limits the map to that group, so its own register count is
        // enough room.
        if (!infos.empty() && target_.QEDIGetRegisterMap(g.groupId, 0, g.registerCount, &listed,
                                                         infos.data()) != quorix::QEDI_RET_OK)
            fail(step_, "no register map of group " + group);
        for (uint32_t i = 0; i < listed; ++i)
            names.push_back(std::string(infos[i].name) + ": " + infos[i].description);
        // A later group of the same name is ignored. When no group matches, the result is empty
        // and not a failure.
        break;
    }
    return names;
}

uint64_t DebugView::readRegister(const std::string& name) {
    return readRegisterValue(name, kWithSideEffects);
}

uint64_t DebugView::peekRegister(const std::string& name) {
    return readRegisterValue(name, 0);
}

uint64_t DebugView::readRegisterValue(const std::string& name, uint32_t doSideEffects) {
    quorix::QEDIRegisterValue_t value;
    value.registerId = registerId(name);
    uint32_t done = 0;
    // An OK status is not enough: the count must also confirm that the one register was read.
    if (target_.QEDIRegisterRead(1, &value, &done, doSideEffects) != quorix::QEDI_RET_OK || done != 1)
        fail(step_, "register " + name + " not read");
    uint64_t result = 0;
    // Takes the first eight bytes of the value in host byte order, the layout writeRegister() uses
    // as well.
    std::memcpy(&result, value.bytes, sizeof result);
    return result;
}

void DebugView::writeRegister(const std::string& name, uint64_t value) {
    quorix::QEDIRegisterValue_t record;
    record.registerId = registerId(name);
    std::memcpy(record.bytes, &value, sizeof value);
    uint32_t done = 0;
    if (target_.QEDIRegisterWrite(1, &record, &done, kWithSideEffects) != quorix::QEDI_RET_OK || done != 1)
        fail(step_, "register " + name + " not written");
}

// Supplies the id and data type that both reading and writing a value need; an unknown name fails
// here, before any value is touched.
quorix::QEDIParameterInfo_t DebugView::parameterInfo(const std::string& name) {
    quorix::QEDIParameterInfo_t info;
    if (target_.QEDIGetParameterInfo(name.c_str(), &info) != quorix::QEDI_RET_OK)
        fail(step_, "no parameter named " + name);
    return info;
}

quorix::QEDIParameterValue_t DebugView::readParameterValue(const std::string& name) {
    const quorix::QEDIParameterInfo_t info = parameterInfo(name);
    quorix::QEDIParameterValue_t value;
    value.parameterId = info.id;
    value.dataType = info.dataType;
    uint32_t done = 0;
    if (target_.QEDIGetParameterValues(1, &done, &value) != quorix::QEDI_RET_OK || done != 1)
        fail(step_, "parameter " + name + " not read");
    return value;
}

int64_t DebugView::readParameter(const std::string& name) {
    // Takes the numeric member only; text has to be read through readTextParameter().
    return readParameterValue(name).intValue;
}

std::string DebugView::readTextParameter(const std::string& name) {
    const quorix::QEDIParameterValue_t value = readParameterValue(name);
    // The length is bounded by the field, so text filling it without a terminator is not read past
    // its end.
    return std::string(value.stringValue, strnlen(value.stringValue, sizeof value.stringValue));
}

// Fills both the number and the text and passes the data type the interface reported. A refused
// write is returned as a status so that scripts can test for it, but an unknown name still fails
// the script.
quorix::QEDIReturn_t DebugView::writeParameterValue(const std::string& name, int64_t number,
                                                    const std::string& text) {
    const quorix::QEDIParameterInfo_t info = parameterInfo(name);
    quorix::QEDIParameterValue_t value;
    value.parameterId = info.id;
    value.dataType = info.dataType;
    value.intValue = number;
    copyToField1024(value.stringValue, text.c_str());
    quorix::QEDIFactoryErrorMessage_t error;
    return target_.QEDISetParameters(1, &value, &error);
}

quorix::QEDIReturn_t DebugView::writeParameter(const std::string& name, int64_t value) {
    return writeParameterValue(name, value, "");
}

quorix::QEDIReturn_t DebugView::writeTextParameter(const std::string& name, const std::string& text) {
    // The number is a filler here, as the empty text is in writeParameter().
    return writeParameterValue(name, 0, text);
}

}  // namespace periph_rig
