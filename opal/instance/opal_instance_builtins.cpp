// The functions every instance answers: its properties, two pings and its
// host interfaces.

#include <cstring>
#include <memory>
#include <typeinfo>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_text_utils.h"
#include "opal/instance/opal_held_request.h"
#include "opal/instance/opal_instance.h"

namespace opal {
namespace r0main {

namespace {

// Answers requests to an instance by writing the result straight into the response message. One
// table of functions serves the whole process, so whatever differs between instances is reached
// through the object itself: its properties, its interface entries and its sendInterface. A
// handler takes what it needs from the request, opens the response, writes one value and passes
// the message on with finishResponse. An interface entry has to be filed, as addOwnCppInterface
// does, before a caller can ask for it.
constexpr OpalPreEncodedKey kPingPayloadKey("payload");
constexpr OpalPreEncodedKey kCppPointerKey("pointer");
constexpr OpalPreEncodedKey kCppTypeidNameKey("typeidName");
constexpr OpalPreEncodedKey kCppTypeidHashCodeKey("typeidHashCode");
constexpr OpalPreEncodedKey kCppSizeofKey("sizeof");
constexpr OpalPreEncodedKey kCppPidKey("pid");
const char kInstanceClassName[] = "OpalInstance";
// instance_getCppInterface cuts as many characters off the called name as this prefix has, so
// registered names must be built from this same constant.
const char kGetCppInterfacePrefix[] = "instance_getCppInterface";
// Both the suffix of the registered function, giving instance_getCppInterfaceOpalInstance, and the
// key of the entry in cppInterfaces. Were the two to differ, the call would reach its handler and
// still end in E_function_not_supported_by_instance.
const char kOwnCppInterface[] = "OpalInstance";
// In a raw string the \n stays a backslash and an n, left for the reader of this text to resolve.
const char kGetPropertiesInfo[] = R"({
    description: 'Gets detailed information about an instance.\nThe properties include "instName", "instId", "pid" and "opalWordJsonVersion", and whatever the owner of the instance adds.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
    },
    errors: ['E_unknown_instance_id'],
    retval: {description: 'The properties of the instance by name.', type: 'Map[String]Value'},
})";

const char kPingInfo[] = R"({
    description: 'Ping instance.\nAnswers the payload unchanged, or Null without one.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        payload: {description: 'Any value, returned unchanged.', type: 'Value', optional: true},
    },
    errors: ['E_unknown_instance_id'],
    retval: {description: 'The payload, or Null when none was given.', type: 'Value'},
})";

const char kPing2Info[] = R"({
    description: 'Ping instance.\nWith recursive 1 or more, pings the caller back (nCalls times when recursive is 1, else once, handing on recursive - 1) and counts the answers that echo the payload.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        payload: {description: 'Any value, returned unchanged and sent with every ping back.', type: 'Value', optional: true},
        recursive: {description: 'Depth of pings back to the caller, at most 16; 0 makes none.', type: 'NumberU64', optional: true},
        nCalls: {description: 'Pings back when recursive is 1, at most 100000.', type: 'NumberU64', optional: true},
        seqNr: {description: 'Echoed; the pings back carry their own index.', type: 'NumberU64', optional: true},
    },
    errors: ['E_unknown_instance_id', 'E_io_error', 'E_unsupported_argument_value'],
    retval: {description: 'payload, seqNr and recursive as given; numCallsOk: the good pings back, nested ones included; errors: the codes of the failed ones (E_io_error for another payload).', type: 'PingResult'},
})";

// Built from literal pieces, four blanks between them.
const char kGetCppInterfaceInfo[] =
    "{description:'Gets a host pointer to the C++ object that implements this instance, for callers in the "
    "same "
    "process.',"
    "    meta:'The pointer comes with the name and hash code of its type, the size of the object and the "
    "process "
    "id.',"
    "    args:{instId:{description:'Opaque number uniquely identifying the target instance.', "
    "type:'NumberU64'}},"
    "    errors:['E_unknown_instance_id'],"
    "    retval:{type:'CppInterfacePointer'}}";

}  // namespace

// The lambda runs on the first call only, and the language makes threads that arrive meanwhile
// wait for it. Later calls get the same table.
const OpalFunctionDecoder::SharedFunctions& OpalInstance::instanceFunctions() {
    static const auto* const functions = [] {
        auto* made = new OpalFunctionDecoder::SharedFunctions;  // outlives every static instance
        made->add<OpalInstance, &OpalInstance::instance_getProperties>(
            "instance_getProperties", kGetPropertiesInfo, kInstanceClassName);
        made->add<OpalInstance, &OpalInstance::instance_ping>("instance_ping", kPingInfo, kInstanceClassName);
        made->add<OpalInstance, &OpalInstance::instance_ping2>("instance_ping2", kPing2Info,
                                                               kInstanceClassName);
        made->add<OpalInstance, &OpalInstance::instance_getCppInterface>(
            std::string(kGetCppInterfacePrefix) + kOwnCppInterface, kGetCppInterfaceInfo, kInstanceClassName);
        // The event handlers must join before the return: from then on callers reach the table as
        // const.
        addGlobalEventCallbacks(*made);
        return made;
    }();
    return *functions;
}

// typeid and sizeof name the class itself, so for an object of a derived class they still describe
// just its OpalInstance part. A second call overwrites the entry.
void OpalInstance::addOwnCppInterface() {
    cppInterfaces[kOwnCppInterface] = CppInterfacePointer{
        this, typeid(OpalInstance).name(), static_cast<uint64_t>(typeid(OpalInstance).hash_code()),
        sizeof(OpalInstance), static_cast<uint64_t>(getProcessId())};
}

void OpalInstance::instance_getProperties(OpalReceivedRequest& request) {
    request.beginResponse().writeObject(properties);
    request.finishResponse(*sendInterface);
}

// Flattened: the search for the payload is inlined whatever else shares the
// unit, so that a ping pays no call for it.
__attribute__((flatten)) void OpalInstance::instance_ping(OpalReceivedRequest& request) {
    OpalWordJsonObjectReader& params = request.getParams();
    OpalWordJsonWriter& response = request.beginResponse();
    // A successful search leaves the reader at the value, so the raw read below takes exactly the
    // payload, however deeply nested, without decoding it.
    if (params.findMember(kPingPayloadKey)) {
        // The payload's words are copied as they came.
        const OpalWordJsonReader payload = params.getReader().readRawValue();
        response.append(payload.getPosition(), payload.remaining());
    } else {
        // A caller cannot tell a missing payload from one that was Null.
        response.append(wordjson::kNull);
    }
    request.finishResponse(*sendInterface);
}

// One handler can serve several interfaces, since the rest of the method name is the key. It
// relies on being registered under names that start with the prefix: substr throws for a shorter
// name.
void OpalInstance::instance_getCppInterface(OpalReceivedRequest& request) {
    const std::string& name = request.getMethodName();
    auto found = cppInterfaces.find(name.substr(std::strlen(kGetCppInterfacePrefix)));
    // Checked before beginResponse, so a refusal leaves no half-written result behind.
    if (found == cppInterfaces.end())
        throw OpalErrorExceptionString(E_function_not_supported_by_instance,
                                       "instance does not support this function", std::string());
    const CppInterfacePointer& entry = found->second;
    OpalWordJsonWriter& response = request.beginResponse();
    OpalWordJsonObjectWriter result = response.beginObject();
    result.addU64(kCppPointerKey, reinterpret_cast<uintptr_t>(entry.pointer));
    result.addString(kCppTypeidNameKey, entry.typeidName);
    result.addU64(kCppTypeidHashCodeKey, entry.typeidHashCode);
    result.addU64(kCppSizeofKey, entry.sizeOf);
    // The address means something only inside the process with this id, so a caller can compare it
    // with its own first.
    result.addU64(kCppPidKey, entry.pid);
    result.close();
    request.finishResponse(*sendInterface);
}

}  // namespace r0main
}  // namespace opal
