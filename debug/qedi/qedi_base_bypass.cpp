// Bypass commands: free-form requests a debugger sends as a keyword and an
// argument ("GetProperty:name"), answered into its response buffer. The
// command is read only within its buffer size and must end there.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "debug/qedi/qedi_base.h"
#include "debug/qedi/qedi_exec_runnables.h"
#include "debug/qedi/system_property.h"

namespace loom {

namespace {

constexpr char kLoadAppKeyword[] = "LoadApp:";

// `value` with its terminator when it fits in `size` bytes (true), else its
// first size - 1 characters and a terminator (false).
bool copyResponseText(const std::string& value, uint32_t size, char* response) {
    if (value.size() < size) {
        std::memcpy(response, value.c_str(), value.size() + 1);
        return true;
    }
    if (size > 0) {
        std::memcpy(response, value.data(), size - 1);
        response[size - 1] = '\0';
    }
    return false;
}

// The value of the reserved property: its length as "%4d", then its bytes
// without a terminator. A length of 10000 or more takes more digits, and the
// bytes follow them.
quorix::QEDIReturn_t copyLengthPrefixed(const std::string& value, uint32_t size, char* response) {
    if (size <= 4) return quorix::QEDI_RET_BUFFER_TOO_SMALL;
    const int prefix = std::snprintf(response, size, "%4zu", value.size());
    if (prefix < 0 || static_cast<uint32_t>(prefix) >= size) return quorix::QEDI_RET_BUFFER_TOO_SMALL;
    if (prefix + value.size() >= size) return quorix::QEDI_RET_BUFFER_TOO_SMALL;
    std::memcpy(response + prefix, value.data(), value.size());
    return quorix::QEDI_RET_OK;
}

}  // namespace

bool QEDIBase::matchBypassCommand(uint32_t commandSize, const char* command, const char* keyword,
                                  const char** argument) {
    const std::size_t length = std::strlen(keyword);
    if (command == nullptr || length >= commandSize || std::strncmp(command, keyword, length) != 0)
        return false;
    if (argument == nullptr) return command[length] == '\0';
    *argument = command + length;
    return true;
}

bool QEDIBase::isLoadAppCommand(uint32_t commandSize, const char* command) {
    const char* fileName = nullptr;
    return matchBypassCommand(commandSize, command, kLoadAppKeyword, &fileName);
}

quorix::QEDIReturn_t QEDIBase::QEDIXfaceBypass(uint32_t commandSize, const char* command,
                                               uint32_t responseSize, char* response) {
    if (!isLoadAppCommand(commandSize, command) || !handOverWanted())
        return handleBypassCommand(commandSize, command, responseSize, response);
    QEDIXfaceBypassRunnable bypass(*this, commandSize, command, responseSize, response);
    return handOver(bypass, bypass.result());
}

quorix::QEDIReturn_t QEDIBase::handleBypassCommand(uint32_t commandSize, const char* command,
                                                   uint32_t responseSize, char* response) {
    using Handler = quorix::QEDIReturn_t (QEDIBase::*)(const char*, uint32_t, char*);
    struct Command {
        const char* keyword;
        bool takesArgument;
        Handler handler;
    };
    // Matched in this order; the first match decides.
    static constexpr Command kCommands[] = {
        {kLoadAppKeyword, true, &QEDIBase::bypassLoadApp},
        {"GetProperty:", true, &QEDIBase::bypassGetProperty},
        {"getSystemProperty:", true, &QEDIBase::bypassGetSystemProperty},
        {"GetProfiledRegs", false, &QEDIBase::bypassGetProfiledRegs},
        {"GetDWARFIndexForRegNumber:", true, &QEDIBase::bypassGetDwarfIndex},
    };

    if (command == nullptr || std::memchr(command, '\0', commandSize) == nullptr)
        return quorix::QEDI_RET_INVALID_ARGUMENT;
    for (const Command& known : kCommands) {
        const char* argument = nullptr;
        if (matchBypassCommand(commandSize, command, known.keyword,
                               known.takesArgument ? &argument : nullptr))
            return (this->*known.handler)(argument, responseSize, response);
    }
    return quorix::QEDI_RET_UNKNOWN_COMMAND;
}

quorix::QEDIReturn_t QEDIBase::bypassLoadApp(const char* fileName, uint32_t, char*) {
    return QEDIExecLoadApplication(fileName, true, false, nullptr);
}

quorix::QEDIReturn_t QEDIBase::bypassGetProperty(const char* name, uint32_t responseSize, char* response) {
    auto& getProperty = debugForwards().GetProperty;
    if (getProperty.isUnbound()) return quorix::QEDI_RET_GENERAL_ERROR;
    std::string value;
    const quorix::QEDIReturn_t result = getProperty(name, value);
    if (response == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    return copyResponseText(value, responseSize, response) ? result : quorix::QEDI_RET_BUFFER_TOO_SMALL;
}

quorix::QEDIReturn_t QEDIBase::bypassGetSystemProperty(const char* name, uint32_t responseSize,
                                                       char* response) {
    auto& getSystemProperty = execControlPort.connector.getSystemProperty;
    if (getSystemProperty.isUnbound()) return quorix::QEDI_RET_GENERAL_ERROR;
    if (response == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    const std::string value = getSystemProperty(name);
    if (std::strcmp(name, kAllSystemPropertiesName) == 0)
        return copyLengthPrefixed(value, responseSize, response);
    return copyResponseText(value, responseSize, response) ? quorix::QEDI_RET_OK
                                                           : quorix::QEDI_RET_BUFFER_TOO_SMALL;
}

// No register is profiled: the answer is the count 0, in a buffer that could
// hold every register's number after it.
quorix::QEDIReturn_t QEDIBase::bypassGetProfiledRegs(const char*, uint32_t responseSize, char* response) {
    if (response == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    if (responseSize < sizeof(uint32_t) * (uint64_t{registerTable.size()} + 1))
        return quorix::QEDI_RET_BUFFER_TOO_SMALL;
    const uint32_t none = 0;
    std::memcpy(response, &none, sizeof none);
    return quorix::QEDI_RET_OK;
}

// The number is decimal, 0x hexadecimal or 0 octal; the answer is the DWARF
// index of the first register with that number, as 32 bits and a 0 byte.
quorix::QEDIReturn_t QEDIBase::bypassGetDwarfIndex(const char* number, uint32_t responseSize,
                                                   char* response) {
    if (response == nullptr) return quorix::QEDI_RET_INVALID_ARGUMENT;
    const unsigned long long registerNumber = std::strtoull(number, nullptr, 0);
    if (registerNumber > std::numeric_limits<uint32_t>::max()) return quorix::QEDI_RET_BAD_VALUE;
    const QEDIRegisterIndex::Registers registers = registersById.of(static_cast<uint32_t>(registerNumber));
    if (registers.empty()) return quorix::QEDI_RET_BAD_VALUE;
    if (responseSize < sizeof(int32_t) + 1) return quorix::QEDI_RET_BUFFER_TOO_SMALL;
    const int32_t dwarfIndex = registerTable[registers.front()].dwarfIndex;
    std::memcpy(response, &dwarfIndex, sizeof dwarfIndex);
    response[sizeof dwarfIndex] = '\0';
    return quorix::QEDI_RET_OK;
}

}  // namespace loom
