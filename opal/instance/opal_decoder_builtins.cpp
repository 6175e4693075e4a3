// The functions every decoder offers (function support, descriptions, and
// the registration of proxy functions, whose handlers are with the proxies),
// and the check of request arguments against a function's description.

#include <string>
#include <vector>

#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson.h"
#include "opal/instance/opal_function_decoder.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

constexpr OpalPreEncodedKey kBuiltinFunctionsKey("functions");
constexpr OpalPreEncodedKey kBuiltinNameKey("name");
constexpr OpalPreEncodedKey kBuiltinArgsKey("args");
constexpr OpalPreEncodedKey kBuiltinPrefixKey("prefix");
const char kDecoderClassName[] = "OpalFunctionDecoder";
// Passes checkArguments even where a description does not declare it. The support check makes no
// such exception: asked about instId, it looks in the description alone.
const std::string kAlwaysAcceptedArgument = "instId";

// The names under args are more than help text: the argument check and the support check both go
// by a function's description. An argument that a handler starts to read must be named here too,
// or requests carrying it are refused when the check is on.
const char kCheckFunctionSupportInfo[] = R"({
    description: 'Checks whether a specific instance supports a specific set of functions and, optionally, function arguments.\nAnswers true only when the instance offers every function named and each of them declares every argument listed for it.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        functions: {description: 'The functions to check: Objects with the function "name" and, optionally, "args", an Array of argument names.', type: 'FunctionSupportRequest[]'},
    },
    errors: ['E_unknown_instance_id'],
    retval: {description: 'true when every function and argument is supported, else false.', type: 'Boolean'},
})";

const char kGetFunctionInfoInfo[] = R"({
    description: 'Returns a list of all functions supported by a specific instance and their meta information, for example the description, the mandatory and optional arguments, and the type of the return value.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        prefix: {description: 'Only functions whose name begins with this text are listed. Default: all functions.', type: 'String', optional: true},
    },
    errors: ['E_unknown_instance_id'],
    retval: {description: 'The descriptions of the functions by function name.', type: 'Map[String]FunctionInfo'},
})";

const char kRegisterProxyFunctionInfo[] = R"({
    description: 'Register a proxy function which transparently forwards all calls to a target instance.\nInternal infrastructure function: it mainly lets the global instance offer functions that another instance implements. The proxy takes the description of the function from the target.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        name: {description: 'Name of the function to forward.', type: 'String'},
        targetInstId: {description: 'Instance that implements the function. Default: the calling instance.', type: 'NumberU64', optional: true},
    },
    errors: ['E_unknown_instance_id', 'E_unknown_function_name', 'E_function_already_registered'],
    retval: {description: 'Nothing.', type: 'Null'},
})";

const char kUnregisterProxyFunctionInfo[] = R"({
    description: 'Unregister proxy function.\nInternal infrastructure function: removes a function registered with instance_registerProxyFunction.',
    args: {
        instId: {description: 'Opaque number uniquely identifying the target instance.', type: 'NumberU64'},
        name: {description: 'Name of the proxy function to remove.', type: 'String'},
    },
    errors: ['E_unknown_instance_id', 'E_unknown_function_name'],
    retval: {description: 'Nothing.', type: 'Null'},
})";

// The names of the members of the description's "args" Object. Without
// "args" there are none, or with argsRequired the unknown-member error.
std::vector<std::string> declaredArguments(const OpalValue& functionInfo, bool argsRequired) {
    OpalWordJsonReader description;
    description.init(functionInfo);
    OpalWordJsonObjectReader object = description.beginObject();
    std::vector<std::string> names;
    // findMember leaves description at the member's value, which is why the args Object is then
    // begun on description and not on object.
    if (!object.findMember(kBuiltinArgsKey)) {
        if (argsRequired) throw OpalErrorUnknownMember(kBuiltinArgsKey);
        return names;
    }
    OpalWordJsonObjectReader args = description.beginObject();
    std::string name;
    // Runs by position, not by count: each round takes one key and skips one value until the
    // reader meets the Object's end. For args with instId and name, two rounds give those two
    // names in that order.
    while (description.getPosition() < args.getEnd()) {
        description.readString(name, true);
        description.skipValue();
        names.push_back(name);
    }
    return names;
}

bool containsName(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& declared : names) {
        if (declared == name) return true;
    }
    return false;
}

// The Array of the mandatory argument, positioned for reading; absent or not
// an Array throws the argument errors naming it.
OpalWordJsonReader mandatoryArrayArgument(OpalReceivedRequest& request, const OpalPreEncodedKey& key) {
    OpalWordJsonReader array;
    request.getMandatoryArgWith(key, array, [](OpalWordJsonReader& reader, OpalWordJsonReader& out) {
        out = reader.readRawValue();
        // The check runs on a copy, so out still stands before the Array and the caller can begin
        // it itself. It is made inside the callback, where a failure is still reported under the
        // argument's name.
        OpalWordJsonReader check = out;
        check.beginArray();
    });
    return array;
}

}  // namespace

OpalFunctionDecoder::SharedFunctions::SharedFunctions() {
    // Handlers are given as member functions, not bound to an object, so one table can serve many
    // decoders.
    add<OpalFunctionDecoder, &OpalFunctionDecoder::instance_checkFunctionSupport>(
        "instance_checkFunctionSupport", kCheckFunctionSupportInfo, kDecoderClassName);
    add<OpalFunctionDecoder, &OpalFunctionDecoder::instance_getFunctionInfo>(
        "instance_getFunctionInfo", kGetFunctionInfoInfo, kDecoderClassName);
    add<OpalFunctionDecoder, &OpalFunctionDecoder::instance_registerProxyFunction>(
        "instance_registerProxyFunction", kRegisterProxyFunctionInfo, kDecoderClassName);
    add<OpalFunctionDecoder, &OpalFunctionDecoder::instance_unregisterProxyFunction>(
        "instance_unregisterProxyFunction", kUnregisterProxyFunctionInfo, kDecoderClassName);
}

const OpalFunctionDecoder::SharedFunctions& OpalFunctionDecoder::builtinFunctions() {
    // Made on the first call, so a static decoder of another source file can ask for it before
    // this one's statics are set up; the texts passed to add are constant arrays and ready by
    // then.
    static const auto* const functions = new SharedFunctions;  // outlives every static decoder
    return *functions;
}

OpalFunctionDecoder::OpalFunctionDecoder(OpalLogger* logger, OpalInstance* instance,
                                         const SharedFunctions& kind)
    : kind(kind), logger(logger), instance(instance) {
    // Read once per decoder: unset or 0 leaves the check off, any other number turns it on, and a
    // later change of the variable does not reach decoders that already exist.
    checkUnsupportedArguments = getEnvU64("OPAL_CHECK_UNSUPPORTED_ARGUMENTS", 0) != 0;
}

void OpalFunctionDecoder::checkArguments(const FunctionMapEntry& entry, OpalReceivedRequest& request) {
    // A description without args declares nothing, so every argument but instId is then refused.
    const std::vector<std::string> declared = declaredArguments(*entry.functionInfo, false);
    OpalWordJsonObjectReader& params = request.getParams();
    // A separate reader walks the params, starting two words before the first member so that
    // beginObject finds the Object's own leading words. With the first member at word 10, it
    // starts at word 8.
    OpalWordJsonReader reader(params.getFirstMember() - 2, params.getEnd());
    OpalWordJsonObjectReader object = reader.beginObject();
    std::string name;
    while (reader.getPosition() < object.getEnd()) {
        reader.readString(name, true);
        reader.skipValue();
        if (name == kAlwaysAcceptedArgument || containsName(declared, name)) continue;
        // The first undeclared argument ends the check. The error starts as an unknown member and
        // gets its own code, text and the argument's name; the code is the one
        // instanceRegistry_getList recognizes to ask again without getProperties.
        OpalErrorUnknownMember refusal(kBuiltinArgsKey);
        refusal.setErrorCode(E_unsupported_argument_name);
        refusal.setMessage("Unsupported argument");
        refusal.setMemberNameContext(name);
        throw refusal;
    }
}

void OpalFunctionDecoder::instance_checkFunctionSupport(OpalReceivedRequest& request) {
    OpalWordJsonReader reader = mandatoryArrayArgument(request, kBuiltinFunctionsKey);
    // Errors inside the elements keep the reader's codes.
    bool supported = true;
    OpalWordJsonArrayReader functions = reader.beginArray();
    // supported is part of the condition because the break in the argument loop leaves only that
    // loop. Elements after the first unsupported one are not read, so a malformed one there raises
    // no error.
    for (uint64_t i = 0; supported && i < functions.getCount(); ++i) {
        OpalWordJsonObjectReader element = reader.beginObject();
        std::string name;
        element.getMandatoryString(kBuiltinNameKey, name);
        const FunctionMap::value_type* found = lookUp(name);
        // An unknown function is an answer of false here, not an error.
        if (!found) {
            supported = false;
            break;
        }
        // Without args, only the function's existence was asked about.
        if (!element.findMember(kBuiltinArgsKey)) continue;
        // With true, asking for arguments of a function whose description has no args throws
        // instead of answering false, even when the asked list is empty.
        const std::vector<std::string> declared = declaredArguments(*found->second->functionInfo, true);
        std::vector<std::string> asked;
        reader.readStringArray(asked);
        for (const std::string& argument : asked) {
            // Asking instance_checkFunctionSupport for instId and foo passes the first name and
            // fails at foo, so the whole answer is false.
            if (!containsName(declared, argument)) {
                supported = false;
                break;
            }
        }
    }
    request.beginResponse().append(supported ? kTrue : kFalse);
    request.finishResponse(*opalInterface);
}

void OpalFunctionDecoder::instance_getFunctionInfo(OpalReceivedRequest& request) {
    std::string prefix;
    // Left out, the prefix stays empty, and every name starts with an empty text.
    request.getArgString(kBuiltinPrefixKey, prefix);
    OpalWordJsonWriter& response = request.beginResponse();
    OpalWordJsonObjectWriter functions = response.beginObject();
    // The own functions and the kind's, in the order of their names; a
    // kind's function removed here may have an own one of its name.
    auto own = functionMap.begin();
    auto offered = kind.functions.begin();
    while (own != functionMap.end() || offered != kind.functions.end()) {
        // Merges two sorted maps by taking the smaller name; on equal names the own entry goes
        // first. Own b, d and the kind's a, b, c come out as a, own b, the kind's b, c, d, where
        // the kind's b is listed only if it is not hidden.
        const bool kindFirst =
            own == functionMap.end() || (offered != kind.functions.end() && offered->first < own->first);
        // The iterator moves on before any test, so the continue below cannot meet the same entry
        // again.
        const FunctionMap::value_type& entry = kindFirst ? *offered++ : *own++;
        if ((kindFirst && hidden(entry)) || !startsWith(entry.first, prefix)) continue;
        response.writeString(entry.first);
        response.writeValue(*entry.second->functionInfo);
        // Name and value were written through response, so the Object learns of them only here;
        // skipped entries are not counted.
        functions.countMember();
    }
    // Closed before the response is finished, as the number of members is known only after the
    // loop.
    functions.close();
    request.finishResponse(*opalInterface);
}

}  // namespace r0main
}  // namespace opal
