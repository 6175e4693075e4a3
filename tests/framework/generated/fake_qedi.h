// Debug interfaces for tests of code that calls one.
//
// RecordingQEDI records every call as the operation's name and a text per
// argument (see argumentText) and answers from a script: the result code
// set for the operation in `results` (QEDI_RET_OK when absent), and one
// scripted value for each other result type. It never reads or writes
// through the pointers it is given.
//
// FakeQEDI adds the behaviour of a component: findInterface answers
// "quorix.QEDI2" with the fake itself (other names with null);
// QEDIGetParameters lists `parameters` from the start index, writes the
// count and then answers the scripted code (so a failing call still leaves
// records behind); QEDISetParameters keeps a copy of every value record in
// `receivedValues`. Every call is still recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "debug/core/qedi.h"
#include "framework/generated/qedi_proxy.h"
#include "framework/protocol/protocol_generator.h"

namespace generated_test {

// One argument as text: an argument taken by reference as "&" and its
// address, a pointer as its address, bool as "true"/"false", an address
// record as its three fields, any other number in decimal.
template <typename A>
std::string argumentText(A&& value) {
    using T = std::remove_cv_t<std::remove_reference_t<A>>;
    std::ostringstream text;
    if constexpr (std::is_lvalue_reference_v<A>) {
        text << '&' << static_cast<const void*>(&value);
    } else if constexpr (std::is_pointer_v<T>) {
        text << static_cast<const void*>(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        text << (value ? "true" : "false");
    } else if constexpr (std::is_same_v<T, quorix::QEDIAddress_t>) {
        text << '{' << value.location << ',' << value.memorySpaceId << ',' << value.address << '}';
    } else {
        text << static_cast<uint64_t>(value);
    }
    return text.str();
}

template <typename... A>
std::vector<std::string> argumentTexts(A&&... values) {
    return {argumentText<A>(std::forward<A>(values))...};
}

struct QEDICall {
    std::string operation;
    std::vector<std::string> arguments;

    bool operator==(const QEDICall& other) const {
        return operation == other.operation && arguments == other.arguments;
    }
};

inline std::ostream& operator<<(std::ostream& out, const QEDICall& call) {
    out << call.operation << '(';
    for (std::size_t i = 0; i < call.arguments.size(); ++i) out << (i ? "," : "") << call.arguments[i];
    return out << ')';
}

#define ZRK_RECORDING_QEDI_OPERATION(R, name, ARGS)                  \
    R name(ZRK_PARAMETERS ARGS) override {                           \
        calls.push_back({#name, argumentTexts(ZRK_ARGUMENTS ARGS)}); \
        return answer<R>(#name);                                     \
    }

class RecordingQEDI : public quorix::QEDI {
public:
    std::vector<QEDICall> calls;
    std::map<std::string, quorix::QEDIReturn_t> results;
    quorix::CAInterface* interfaceResult = nullptr;
    uint64_t counterResult = 0;
    quorix::QEDIDisassembler* disassemblerResult = nullptr;
    quorix::QEDIAddress_t addressResult{};

    // The scripted answer of `operation`, whose result type is R.
    template <typename R>
    R answer(const std::string& operation) const {
        if constexpr (std::is_same_v<R, quorix::QEDIReturn_t>) {
            auto found = results.find(operation);
            return found == results.end() ? quorix::QEDI_RET_OK : found->second;
        } else if constexpr (std::is_same_v<R, quorix::CAInterface*>) {
            return interfaceResult;
        } else if constexpr (std::is_same_v<R, uint64_t>) {
            return counterResult;
        } else if constexpr (std::is_same_v<R, quorix::QEDIDisassembler*>) {
            return disassemblerResult;
        } else {
            static_assert(std::is_same_v<R, quorix::QEDIAddress_t>);
            return addressResult;
        }
    }

    ZRK_QEDI_OPERATIONS(ZRK_RECORDING_QEDI_OPERATION, ZRK_RECORDING_QEDI_OPERATION)
};

#undef ZRK_RECORDING_QEDI_OPERATION

class FakeQEDI : public RecordingQEDI {
public:
    std::vector<quorix::QEDIParameterInfo_t> parameters;
    std::vector<quorix::QEDIParameterValue_t> receivedValues;

    quorix::CAInterface* findInterface(const char* name, uint32_t minRevision, uint32_t* revision) override {
        RecordingQEDI::findInterface(name, minRevision, revision);
        if (std::strcmp(name, "quorix.QEDI2") != 0) return nullptr;
        if (revision) *revision = 0;
        return this;
    }

    quorix::QEDIReturn_t QEDIGetParameters(uint32_t start, uint32_t count, uint32_t* outCount,
                                           quorix::QEDIParameterInfo_t* infos) override {
        quorix::QEDIReturn_t result = RecordingQEDI::QEDIGetParameters(start, count, outCount, infos);
        std::size_t first = std::min<std::size_t>(start, parameters.size());
        std::size_t listed = std::min<std::size_t>(count, parameters.size() - first);
        std::copy_n(parameters.begin() + first, listed, infos);
        *outCount = static_cast<uint32_t>(listed);
        return result;
    }

    quorix::QEDIReturn_t QEDISetParameters(uint32_t count, quorix::QEDIParameterValue_t* values,
                                           quorix::QEDIFactoryErrorMessage_t* error) override {
        receivedValues.insert(receivedValues.end(), values, values + count);
        return RecordingQEDI::QEDISetParameters(count, values, error);
    }
};

}  // namespace generated_test
