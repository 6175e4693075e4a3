// Messages in the JSON text printers: requests, notifications and responses
// as JSON-RPC 2.0 objects. The instance id word is never printed; a
// request's params carry it as their member "instId".

#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_print_engine.h"
#include "opal/json/opal_json_printer.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

constexpr const char* kMessageTooLong = "(encoding error: message too long)";

}  // namespace

bool OpalJsonPrintEngine::message(unsigned depth) {
    if (depth >= kMaxJsonPrintNesting) return fail("(encoding error: nesting too deep)");
    const uint64_t* const header = pos_++;
    const uint64_t h = *header;
    Container members = open('{', depth);
    const uint64_t length = h & kLow48;
    if (length > static_cast<uint64_t>(end_ - header)) return fail(kMessageTooLong);
    if (((h >> 48) & 0xFF) != 0x20) return fail("(encoding error: invalid jsonrpc version)");
    memberName(members, "jsonrpc");
    string("2.0", 3, true);
    const unsigned type = topByte(h);
    if (type != 0xE1) {
        if (!have(1)) return fail(kMessageTooLong);
        memberName(members, "id");
        unsignedNumber(header[1]);
    }
    bool printed;
    if (type == 0xE0 || type == 0xE1) {
        printed = requestMembers(depth, header, members);
    } else if (type == 0xE2) {
        printed = responseMembers(depth, header, members);
    } else {
        return fail("(encoding error: invalid message type)");
    }
    if (!printed) return false;
    if (pos_ != header + length) return fail("(encoding error: incorrect message size)");
    close(members, '}');
    return true;
}

// After the id and the instance id: the method name and the params.
bool OpalJsonPrintEngine::requestMembers(unsigned depth, const uint64_t* header, Container& members) {
    if (end_ - header < 4) return fail(kMessageTooLong);
    pos_ = header + 3;
    memberName(members, "method");
    if (!value(depth + 1, true)) return false;
    memberName(members, "params");
    return value(depth + 1, true);
}

// After the id, the instance id and the error code: the result, or the error
// object with the code, the message and the optional data.
bool OpalJsonPrintEngine::responseMembers(unsigned depth, const uint64_t* header, Container& members) {
    if (end_ - header < 4) return fail(kMessageTooLong);
    const uint64_t* const messageEnd = header + (*header & kLow48);
    const int32_t code = static_cast<int32_t>(static_cast<uint32_t>(header[3]));
    pos_ = header + 4;
    if (code == 0) {
        memberName(members, "result");
        return value(depth + 1, true);
    }
    memberName(members, "error");
    Container error = open('{', depth + 1);
    memberName(error, "code");
    errorCode(code);
    memberName(error, "message");
    if (!value(depth + 1, true)) return false;
    if (pos_ < messageEnd) {
        memberName(error, "data");
        if (!value(depth + 2, true)) return false;
    }
    close(error, '}');
    return true;
}

}  // namespace r0main
}  // namespace opal
