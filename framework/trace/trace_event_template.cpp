/*
 * Splits an event message into words that stay the same and words that change. prepare builds the
 * constant ones in scratch writers and keeps copies; begin replays the head into the caller's
 * request, adds the time and opens the fields object; the caller appends names and values; end
 * completes params and hands the words to the request. begin and end need an earlier prepare, and
 * none may run between them, since end takes the member count from sent_.
 */
#include "framework/trace/trace_event_template.h"

#include "opal/core/opal_key.h"
#include "opal/events/opal_event_stream.h"

namespace loom {

using opal::r0main::OpalOutgoingRequest;
using opal::r0main::OpalPreEncodedKey;
using opal::r0main::OpalWordJsonObjectWriter;
using opal::r0main::OpalWordJsonWriter;

namespace {
namespace keys {
constexpr OpalPreEncodedKey kTime("time");
constexpr OpalPreEncodedKey kFields("fields");
constexpr OpalPreEncodedKey kEsId("esId");
constexpr OpalPreEncodedKey kSInstId("sInstId");
}  // namespace keys
}  // namespace

void TraceEventTemplate::prepare(const std::string& method, uint64_t receiver, uint64_t layout,
                                 const std::vector<std::pair<std::size_t, std::string_view>>& names) {
    // The head as a request to the receiver begins it: its params hold
    // "instId" and end, for now, in the key of the time.
    OpalOutgoingRequest request;
    request.beginRequest(method, receiver);
    request.messageBuffer.writeKey(keys::kTime);
    const OpalWordJsonWriter& head = request.messageBuffer;
    head_.assign(head.data(), head.data() + head.size());
    // Kept as an index, not a pointer, so it holds in any buffer that has the head copied to its
    // word 0.
    paramsIndex_ = request.getParams().getHeaderIndex();

    OpalWordJsonWriter encoded;
    sent_.clear();
    for (const auto& [position, name] : names) {
        const std::size_t start = encoded.size();
        encoded.writeString(name);
        sent_.push_back(
            {position, static_cast<uint32_t>(start), static_cast<uint32_t>(encoded.size() - start)});
    }
    names_.assign(encoded.data(), encoded.data() + encoded.size());
    layout_ = layout;
    prepared_ = true;
}

OpalWordJsonObjectWriter TraceEventTemplate::begin(OpalOutgoingRequest& request, uint64_t time) const {
    OpalWordJsonWriter& writer = request.messageBuffer;
    writer.clear();
    writer.append(head_.data(), head_.size());
    writer.writeU64(time);
    OpalWordJsonObjectWriter params(&writer, paramsIndex_);
    // The time's key and value went straight to the buffer, so params has to be told of the
    // member.
    params.countMember();
    writer.writeKey(keys::kFields);
    params.countMember();
    return writer.beginObject();
}

void TraceEventTemplate::end(OpalOutgoingRequest& request, OpalWordJsonObjectWriter fields, uint64_t esId,
                             uint64_t sourceInstId) const {
    OpalWordJsonWriter& writer = request.messageBuffer;
    // Names and values bypass the fields writer, so the word after its header receives the count
    // here: three sent fields store 3.
    writer[fields.getHeaderIndex() + 1] = sent_.size();
    fields.close();
    OpalWordJsonObjectWriter params(&writer, paramsIndex_);
    params.addU64(keys::kEsId, esId);
    params.addU64(keys::kSInstId, sourceInstId);
    request.requestWriter.writer = &writer;
    request.requestWriter.headerIndex = 0;
    request.requestWriter.params = params;
    request.requestWriter.notification = true;
    request.expectsResponse = false;
}

}  // namespace loom
