/*
 * Builds a request in the record's own word buffer and turns an error answer into an exception.
 * beginRequest lays down a message that is already closed and complete; the caller may add params
 * and then calls finishMessage, which closes it again over the longer content. The destructor
 * leaves the tracker before freeing the response. makeRequestException copies what it needs from
 * the record, and describeRequestCall later reads the copied words back into text.
 */
#include "opal/msg/opal_outgoing_request.h"

#include <algorithm>
#include <sstream>

#include "opal/core/opal_text_utils.h"
#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_printer.h"
#include "opal/msg/opal_request_open.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

constexpr OpalPreEncodedKey kInstIdKey("instId");

// Exceptions made from records describe their call with this layer's printer.
const bool kCallDescriberInstalled = (OpalErrorExceptionRequest::setCallDescriber(describeRequestCall), true);

// Yields text rather than a reader, so the result does not depend on the response's words staying
// alive.
std::string readerText(const OpalWordJsonReader& reader) {
    if (reader.atEnd()) return std::string();
    std::ostringstream text;
    printWordJsonAsJson(Annotated, reader.getPosition(), reader.remaining(), text);
    return text.str();
}

}  // namespace

void closeRequestWriter(OpalWordJsonRequestWriter& request) {
    // Both steps are guarded, so a record on which beginRequest was never called passes through
    // untouched.
    if (request.writer) request.writer->endRequestMessage(request);
    if (request.params.getWriter()) request.params.close();
}

OpalOutgoingRequest::~OpalOutgoingRequest() {
    // Forgetting comes first: while the tracker still knows the record, it could store a response
    // after the delete below. The acquire load pairs with a release store of pendingIn.
    if (OpalPendingRequestTracker* tracker = pendingIn.load(std::memory_order_acquire))
        tracker->forgetRequest(*this);
    delete[] response.load();
    // A destructor is noexcept by default, so an exception escaping here would end the process.
    try {
        closeRequestWriter(requestWriter);
    } catch (const OpalErrorException&) {
        // Only a message beyond 2^48 words cannot be closed; it is dropped.
    }
}

// Shared by both beginRequest forms, which differ only in how writeMethod encodes the method. In
// an empty buffer the header is word 0, the id word 1, the target word 2, and the method starts at
// word 3.
template <class WriteMethod>
void OpalOutgoingRequest::begin(uint64_t targetInstId, WriteMethod writeMethod) {
    // Kept as an index, which stays right when the buffer grows and its words move.
    const size_t header = messageBuffer.size();
    messageBuffer.append(kPlaceholder);
    messageBuffer.append(0);
    messageBuffer.append(targetInstId);
    writeMethod();
    OpalWordJsonObjectWriter params = messageBuffer.beginObject();
    // Closed while still empty; the closeRequestWriter call below recomputes the size once instId
    // has been added.
    params.close();
    params.addU64(kInstIdKey, targetInstId);
    // Points into this same record, which is one reason the record must not be copied.
    requestWriter.writer = &messageBuffer;
    requestWriter.headerIndex = header;
    requestWriter.params = params;
    requestWriter.notification = true;
    closeRequestWriter(requestWriter);
}

void OpalOutgoingRequest::beginRequest(const OpalPreEncodedKey& method, uint64_t targetInstId) {
    begin(targetInstId, [&] { messageBuffer.writeKey(method); });
}

void OpalOutgoingRequest::beginRequest(const std::string& method, uint64_t targetInstId) {
    begin(targetInstId, [&] { messageBuffer.writeString(method); });
}

// Call it after the last param is added, so that the lengths in the headers take that param in.
void OpalOutgoingRequest::finishMessage() {
    closeRequestWriter(requestWriter);
}

OpalErrorExceptionRequest makeRequestException(const OpalOutgoingRequest& request,
                                               const std::string& callerName, const std::string& targetName) {
    const uint64_t* words = request.messageBuffer.data();
    // The words, the error data text and the names are handed over apart from the record, so the
    // exception can be described after the record is gone.
    return OpalErrorExceptionRequest(request.errorCode, request.errorMessage, readerText(request.errorData),
                                     std::vector<uint64_t>(words, words + request.messageBuffer.size()),
                                     callerName, targetName);
}

std::string describeRequestCall(const std::vector<uint64_t>& words, const std::string& callerName,
                                const std::string& targetName) {
    // Checked first, because the length is read from words[0]. If that header claims 12 words and
    // 9 are held, the reader ends after 9; words beyond the claimed length are left out.
    if (words.empty()) return "(no message)";
    // The header's length, never past the words held.
    const uint64_t length = std::min<uint64_t>(getWordJsonValueSize(words[0]), words.size());
    OpalWordJsonReader reader(words.data(), words.data() + length);
    OpalWordJsonRequestReader request = openRequest(reader);
    std::string text = request.isNotification() ? "Notification:" : "";
    // The names as the log's JSON strings are escaped: a peer gave them.
    return text + quoteString(callerName, false) + "->" + quoteString(targetName, false) + "." +
           quoteString(request.getMethodName(), false) + "(" + annotatedParamsText(request) + ")";
}

}  // namespace r0main
}  // namespace opal
