// Instance names in texts, the one-line summary of a message and the message
// traces of the logger.

#include <iostream>
#include <sstream>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/json/opal_json_printer.h"
#include "opal/msg/opal_logger.h"
#include "opal/msg/opal_message_lock.h"
#include "opal/msg/opal_request_open.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

// A request's caller has no id yet while it registers.
constexpr const char* kRegisterInstanceMethod = "instanceRegistry_registerInstance";

// The value from position on in the annotated one-line form.
void printAnnotated(std::ostream& out, const uint64_t* position, const uint64_t* end) {
    printJsonAnnotated(position, end, out, 0, true);
}

// A text a peer gave (a method or instance name, an error's message),
// escaped as the log's JSON strings are, without quotes.
std::ostream& escaped(std::ostream& out, const std::string& text) {
    return writeJsonString(out, text.data(), text.size(), false);
}

}  // namespace

// A resolver's non-empty answer wins even for id 0. Without one, id 7 becomes "instance.7".
std::string instanceNameFromResolver(const std::function<std::string(uint64_t)>& resolver, uint64_t instId) {
    if (resolver) {
        std::string name = resolver(instId);
        if (!name.empty()) return name;
    }
    if (instId != 0) return "instance." + std::to_string(instId);
    return "framework.GlobalInstance";
}

std::string OpalLogger::getInstanceName(uint64_t instId) const {
    // The call runs on a copy, so a resolver that replaces instanceNameResolver while running does
    // not destroy itself.
    const std::function<std::string(uint64_t)> resolver = instanceNameResolver;
    return instanceNameFromResolver(resolver, instId);
}

// The header's top byte picks the form: 0xE0 and 0xE1 are read as requests or notifications, 0xE2
// as a response, and another type throws. The low 48 bits give the message's length in words,
// header included, which bounds the readers. Word 2 is the instance named as the target of a
// request, or on the left of "<-" in a response.
std::string OpalLogger::formatMessageLine(const uint64_t* message) const {
    if (!message) return "(null message)";
    std::ostringstream text;
    const uint64_t header = message[0];
    const unsigned type = topByte(header);
    if (type == 0xE0 || type == 0xE1) {
        OpalWordJsonReader reader(message, message + (header & kLow48));
        OpalWordJsonRequestReader request = openRequest(reader);
        if (request.isNotification()) {
            text << "NOT:";
        } else {
            const uint64_t id = *request.getRequestIdPosition();
            // The id holds the caller's instance in its upper 32 bits and the request number in
            // the lower. Without a resolver, 0x0000000500000009 prints as "REQ:9: instance.5".
            text << "REQ:" << (id & 0xFFFFFFFFULL) << ":";
            if (request.getMethodName() != kRegisterInstanceMethod)
                escaped(text << " ", getInstanceName(id >> 32));
        }
        escaped(text << " -> ", getInstanceName(message[2])) << " ";
        escaped(text, request.getMethodName()) << "(" << annotatedParamsText(request) << ")";
        return text.str();
    }
    if (type != 0xE2) throw OpalErrorTypeMismatch("Expected response.");
    OpalWordJsonReader reader(message, message + (header & kLow48));
    OpalWordJsonResponseReader response = reader.beginResponse();
    const uint64_t* const end = response.getEnd();
    escaped(text << "RES:" << (message[1] & 0xFFFFFFFFULL) << ": ", getInstanceName(message[2])) << " <- ";
    // Only the low 32 bits count, reinterpreted as signed: 0xFFFFFFFF becomes -1. Code 0 means
    // that a result starts at word 4; otherwise an error message starts there, with optional data
    // after it.
    const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(message[3]));
    if (code == 0) {
        text << "result=";
        printAnnotated(text, message + 4, end);
        return text.str();
    }
    OpalWordJsonReader error(message + 4, end);
    std::string errorMessage;
    error.readString(errorMessage);
    // std::hex stays set on a stream, so std::dec has to follow the code, or integers printed
    // later to this text could come out in hexadecimal.
    text << "error.code=" << errorCodeToString(static_cast<OpalErrorCode>(code)) << " (0x" << std::hex
         << static_cast<uint32_t>(code) << std::dec << "), error.message=";
    escaped(text, errorMessage);
    if (!error.atEnd()) printAnnotated(text, error.getPosition(), end);
    return text.str();
}

// The low three flag bits choose one format; 0 and 4 to 7 print no trace. An unreadable message
// can throw out of here.
void OpalLogger::traceMessageTo(std::ostream& out, const uint64_t* message) {
    switch (flags & kTraceFormatMask) {
        case 1: {
            // Summarised first: a message that cannot be read leaves no line.
            const std::string line = formatMessageLine(message);
            out << linePrefix() << line << '\n';
            break;
        }
        case 2:
            out << linePrefix() << wordJsonToJsonText(message, Annotated) << '\n';
            break;
        case 3:
            printOpalMessage(linePrefix(), out, message, false);
            break;
        default:
            break;
    }
    // The word dump is independent of the format and may stand alone. It builds a prefix of its
    // own, so after a formatted trace its delta stamp shows the time since that trace's prefix.
    if (flags & kTraceWords) printWordJsonWords(linePrefix(), out, message);
}

void OpalLogger::traceMessage(const uint64_t* message) {
    // Held across the trace and the word dump, so that other loggers' lines cannot fall between
    // them. The mutex is not recursive, and the summary calls instanceNameResolver while it is
    // held, so a resolver must not log from there.
    MessageLockHolder lock;
    traceMessageTo(std::cout, message);
}

std::string findErrorCodeName(const std::vector<uint64_t>& list, uint64_t key) {
    // The bound i + 1 skips an unpaired last word. The first match decides even when its code is
    // 0: in {7, 0, 7, 12}, key 7 gives an empty text.
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
        if (list[i] != key) continue;
        const auto code = static_cast<OpalErrorCode>(static_cast<int32_t>(list[i + 1]));
        return code == E_ok ? std::string() : errorCodeToString(code);
    }
    return std::string();
}

}  // namespace r0main
}  // namespace opal
