/*
 * Carries one request from its opened message to its answer. The constructor opens the caller's
 * words in place, so the message must outlive the object. The argument getters look members up in
 * the params and pass through recodeArgumentErrors, which gives the reader's errors their argument
 * codes. A response grows in response_, either complete at once or opened by beginResponse, filled
 * by the handler and closed by finishResponse before it is sent. On destruction the buffer may
 * pass to a later request of the same thread.
 */
#include "opal/msg/opal_received_request.h"

#include <utility>

#include "opal/core/opal_wordjson.h"
#include "opal/json/opal_json_parser.h"
#include "opal/msg/opal_interface.h"
#include "opal/msg/opal_request_open.h"

namespace opal {
namespace r0main {

using namespace wordjson;

namespace {

// The emptied response words of a request handled earlier on this thread,
// taken by the next response; one large answer's words are not kept.
constexpr size_t kMaxSpareResponseWords = 4096;
thread_local OpalWordJsonWriter spareResponse;

}  // namespace

// request_ is opened from reader_, so reader_ must stay declared before it. The first word alone
// gives the length of the message, hence message must not be null and all the words it announces
// must be readable.
OpalReceivedRequest::OpalReceivedRequest(const uint64_t* message, const OpalRequestOrigin* origin)
    : message_(message),
      origin_(origin),
      reader_(message, message + getWordJsonValueSize(message[0])),
      request_(openRequest(reader_)) {}

OpalReceivedRequest::~OpalReceivedRequest() {
    if (responseOpen_) {
        // An exception leaving a destructor would end the process, so the error of closing is
        // caught here.
        try {
            closeOpenResponse();
        } catch (const OpalErrorException&) {
            // Only a response beyond 2^48 words cannot be closed; it is dropped.
        }
    }
    const size_t capacity = response_.capacity();
    // The capacity counts, not the words in use: a buffer of 4096 words is kept, one of 4097 is
    // freed with the object. A spare already there stays.
    if (capacity != 0 && capacity <= kMaxSpareResponseWords && spareResponse.capacity() == 0) {
        response_.clear();
        spareResponse = std::move(response_);
    }
}

std::string_view OpalReceivedRequest::getMethodNameView() const {
    // The name starts at the fourth word; the view points into the message and is valid only as
    // long as it.
    return OpalWordJsonReader(message_ + 3, request_.getEnd()).readStringView();
}

uint64_t OpalReceivedRequest::getRequestId() const {
    if (request_.isNotification()) throw OpalInternalError("Tried to read request id from a notification");
    return *request_.getRequestIdPosition();
}

uint64_t OpalReceivedRequest::responseId() const {
    return request_.isNotification() ? 0 : *request_.getRequestIdPosition();
}

bool OpalReceivedRequest::getArgU64(const OpalPreEncodedKey& key, uint64_t& out) {
    bool present = false;
    // out is also passed as the default, so an absent argument gives back what it held: 7 stays 7
    // and the result is false.
    recodeArgumentErrors([&] { request_.getParams().getOptionalU64(key, out, present, out); });
    return present;
}

bool OpalReceivedRequest::getArgString(const OpalPreEncodedKey& key, std::string& out) {
    bool present = false;
    recodeArgumentErrors([&] { request_.getParams().getOptionalString(key, out, present, out); });
    return present;
}

bool OpalReceivedRequest::getArgBool(const OpalPreEncodedKey& key, bool& out) {
    bool present = false;
    recodeArgumentErrors([&] { request_.getParams().getOptionalBool(key, out, present, out); });
    return present;
}

bool OpalReceivedRequest::getArgMap(const OpalPreEncodedKey& key, std::map<std::string, OpalValue>& out) {
    bool present = false;
    recodeArgumentErrors([&] { request_.getParams().getOptionalMap(key, out, present, out); });
    return present;
}

void OpalReceivedRequest::getMandatoryArgU64(const OpalPreEncodedKey& key, uint64_t& out) {
    recodeArgumentErrors([&] { request_.getParams().getMandatoryU64(key, out); });
}

void OpalReceivedRequest::getMandatoryArg(const OpalPreEncodedKey& key, std::string& out) {
    recodeArgumentErrors([&] { request_.getParams().getMandatoryString(key, out); });
}

void OpalReceivedRequest::getMandatoryArgU64Array(const OpalPreEncodedKey& key, std::vector<uint64_t>& out) {
    recodeArgumentErrors([&] { request_.getParams().getMandatoryU64Array(key, out); });
}

// Header placeholder, id, the caller's instance id and the error word.
size_t OpalReceivedRequest::appendResponseStart(uint64_t errorWord) {
    const uint64_t id = responseId();
    if (response_.capacity() == 0) response_ = std::move(spareResponse);
    // An offset, not a pointer, since later appends may move the words.
    const size_t header = response_.size();
    response_.reserve(4);
    response_.append(kPlaceholder);
    response_.append(id);
    // For id 0x500000007 the instance id is 5.
    response_.append(id >> 32);
    response_.append(errorWord);
    return header;
}

const uint64_t* OpalReceivedRequest::setOkResponse() {
    const size_t header = appendResponseStart(0);
    response_.append(kNull);
    response_.endResponseMessage(header);
    return response_.data() + header;
}

OpalWordJsonWriter& OpalReceivedRequest::beginResponse() {
    responseHeader_ = appendResponseStart(0);
    // Ends the message with no result yet; closeOpenResponse ends it again at the same header once
    // the result is appended.
    response_.endResponseMessage(responseHeader_);
    responseOpen_ = true;
    return response_;
}

const uint64_t* OpalReceivedRequest::setErrorResponse(OpalErrorCode code, const std::string& message,
                                                      const std::string& data) {
    // Whatever a handler had begun is dropped, and with the flag down no later close ends the
    // message at the old header.
    response_.clear();
    responseOpen_ = false;
    const size_t header = appendResponseStart(static_cast<uint64_t>(static_cast<int64_t>(code)));
    response_.writeString(message);
    if (!data.empty()) OpalJsonParser().parseInto(data, response_);
    response_.endResponseMessage(header);
    return response_.data() + header;
}

void OpalReceivedRequest::closeOpenResponse() {
    if (!responseOpen_) return;
    response_.endResponseMessage(responseHeader_);
    responseOpen_ = false;
}

void OpalReceivedRequest::finishResponse(OpalInterface& sendInterface) {
    closeOpenResponse();
    // An empty buffer means no response was set, and nothing is sent.
    if (response_.size() != 0) sendInterface.opalHandleMessage(response_.data());
}

}  // namespace r0main
}  // namespace opal
