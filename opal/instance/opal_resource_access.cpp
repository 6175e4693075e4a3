// Reading and writing other instances' resources by spec, as numbers and as
// text.

#include <string>
#include <vector>

#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/instance/opal_instance.h"
#include "opal/records/opal_record_codec.h"
#include "opal/records/opal_resource_read_result.h"

namespace opal {
namespace r0main {

namespace {

constexpr OpalPreEncodedKey kAccessRscIdsKey("rscIds");
const char kTypeNoValue[] = "noValue";
const char kTypeString[] = "string";

// Asks for a single id, so the answer concerns this resource alone. The key and the array go
// straight to the writer, which is why the member has to be counted by a call of its own.
ResourceReadResult readOneResource(OpalCaller& caller, uint64_t instId, uint64_t rscId) {
    OpalOutgoingRequest request;
    request.beginRequest("resource_read", instId);
    request.getParams().getWriter()->writeKey(kAccessRscIdsKey);
    writeU64Array(*request.getParams().getWriter(), {rscId});
    request.getParams().countMember();
    caller.sendRequest(request);
    ResourceReadResult result;
    readResourceReadResult(request.result, result);
    return result;
}

void writeOneResource(OpalCaller& caller, uint64_t instId, uint64_t rscId, const std::vector<uint64_t>& data,
                      const std::vector<std::string>* strings) {
    OpalOutgoingRequest request;
    std::vector<uint64_t> errors;
    caller.resource_write(request, instId, errors, {rscId}, data, strings);
    // The request as a whole can succeed while the write of the resource failed; a non-empty error
    // list becomes an exception here, so that the callers need not look at it.
    if (!errors.empty()) {
        throw OpalErrorExceptionString(
            E_error_writing_resource,
            "resource_write() succeeded but returned an error result for the written "
            "resource",
            std::string());
    }
}

}  // namespace

// An error reported for the resource itself comes back as text in the form "(error:...)", while an
// unknown spec or a failed request throws.
std::string OpalInstance::readResourceText(uint64_t instId, const std::string& spec) {
    const uint64_t rscId = resolveResourceSpec(instId, spec);
    const ResourceReadResult result = readOneResource(throwingCaller, instId, rscId);
    // The code is element 1, so shorter arrays are passed over. Narrowing it to 32 bits gives
    // negative codes back their sign. E_approximation does not keep the value from being shown.
    if (result.error.size() >= 2) {
        const OpalErrorCode code = static_cast<OpalErrorCode>(static_cast<int32_t>(result.error[1]));
        if (code != E_approximation) return "(error:" + errorCodeToString(code) + ")";
    }
    if (!result.strings.empty()) return result.strings.front();
    // Refers into the cached list, which a later resolveResourceSpec may enlarge and so move: use
    // it before resolving another spec.
    const ResourceInfo& resource = getResourceInfo(instId, rscId);
    if (result.data.empty()) {
        if (resource.type == kTypeNoValue) return std::string();
        throw OpalErrorExceptionString(E_error_reading_resource,
                                       "resource_read() did not return any data or error", std::string());
    }
    return resource.valueToString(result);
}

// Stricter than readResourceText: an error entry throws here even for E_approximation. The result
// is the first data word; further words of a wider value are dropped.
uint64_t OpalInstance::readResourceNumeric(uint64_t instId, const std::string& spec) {
    const ResourceReadResult result =
        readOneResource(throwingCaller, instId, resolveResourceSpec(instId, spec));
    if (!result.error.empty()) {
        throw OpalErrorExceptionString(
            E_error_reading_resource,
            "resource_read(" + spec + ") succeeded but returned an error result for the read resource",
            std::string());
    }
    // A resource answered with strings and no data ends here.
    if (result.data.empty())
        throw OpalErrorExceptionString(E_type_mismatch, "not a numeric resource", std::string());
    return result.data.front();
}

void OpalInstance::writeResource(uint64_t instId, const std::string& spec, uint64_t value) {
    writeOneResource(throwingCaller, instId, resolveResourceSpec(instId, spec), {value}, nullptr);
}

void OpalInstance::writeResourceText(uint64_t instId, const std::string& spec, const std::string& text) {
    const uint64_t rscId = resolveResourceSpec(instId, spec);
    const ResourceInfo& resource = getResourceInfo(instId, rscId);
    // Text goes out unparsed in strings, with an empty data array; numbers go the other way round,
    // with strings null.
    if (resource.type == kTypeString) {
        const std::vector<std::string> strings{text};
        writeOneResource(throwingCaller, instId, rscId, {}, &strings);
        return;
    }
    std::vector<uint64_t> data;
    resource.strToNumeric(text, data);
    writeOneResource(throwingCaller, instId, rscId, data, nullptr);
}

}  // namespace r0main
}  // namespace opal
