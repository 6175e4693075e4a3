#pragma once
// A request as its handler sees it: the reader of the request message
// (method, params, id) and the buffer of its one response.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "opal/core/opal_error_code.h"
#include "opal/core/opal_error_exception.h"
#include "opal/core/opal_key.h"
#include "opal/core/opal_value.h"
#include "opal/core/opal_wordjson_reader.h"
#include "opal/core/opal_wordjson_writer.h"
#include "opal/msg/opal_request_origin.h"

namespace opal {
namespace r0main {

class OpalInterface;

class OpalReceivedRequest {
public:
    // Opens the message at its first word; a message that is no readable
    // request throws the malformed-request error. origin: the connection it
    // was delivered from, null from inside the process; it must outlive the
    // request.
    explicit OpalReceivedRequest(const uint64_t* message, const OpalRequestOrigin* origin = nullptr);
    OpalReceivedRequest(const OpalReceivedRequest&) = delete;
    OpalReceivedRequest& operator=(const OpalReceivedRequest&) = delete;
    // Closes a response still open; nothing is sent.
    ~OpalReceivedRequest();

    const std::string& getMethodName() const { return request_.getMethodName(); }
    // The same as it lies in the message, without a copy.
    std::string_view getMethodNameView() const;
    bool isNotification() const { return request_.isNotification(); }
    const uint64_t* getMessage() const { return message_; }
    // Whether a connection's action caused the request: sent by its peer,
    // or made by the program while it acted for that connection.
    bool forConnection() const { return origin_ != nullptr; }
    // Whether it is a connection's notification, which names none of the
    // connection's instances: nothing it makes could be owned by, go with or
    // call back its caller, so whatever would be is refused (or dropped).
    bool namesNoCaller() const { return origin_ && !origin_->programWork() && isNotification(); }
    // Whether instId is one of the caller's instances (registered on the
    // connection the request came over, or was made for); true for every id
    // when the program made it for itself, and for the program's own
    // instances too when it does its work on something filed for a
    // connection (an event buffer's streams call the buffer back), never
    // for another connection's. What a request makes to call back one of
    // the caller's instances is checked with it once, at creation.
    bool isCallersInstance(uint64_t instId) const {
        return !origin_ || origin_->holdsInstance(instId) ||
               (origin_->programWork() && origin_->isProgramInstance(instId));
    }
    // The connection the request came over, or null.
    const OpalRequestOrigin* origin() const { return origin_; }
    // The owner of what the request makes: the connection it came over, 0
    // from inside the process (connections are numbered from 1).
    uint64_t owner() const { return origin_ ? origin_->connectionId() : 0; }
    // The one ownership check of what requests make: whether this request
    // may read, change, remove, list or clear a thing owner made. A request
    // the program made for itself may touch everything; one a connection's
    // action caused, or the program's work on something filed for a
    // connection, only what that connection made.
    bool mayTouch(uint64_t owner) const { return !origin_ || origin_->connectionId() == owner; }
    OpalWordJsonObjectReader& getParams() { return request_.getParams(); }
    // The request id; a notification has none and throws OpalInternalError.
    uint64_t getRequestId() const;

    // Argument readers. The optional ones leave out unchanged and return false
    // when the argument is absent; the mandatory ones throw
    // OpalErrorUnknownMember re-coded E_missing_mandatory_argument. A value of
    // the wrong type throws OpalErrorTypeMismatch re-coded
    // E_argument_type_mismatch; both name the argument in their data.
    bool getArgU64(const OpalPreEncodedKey& key, uint64_t& out);
    bool getArgString(const OpalPreEncodedKey& key, std::string& out);
    bool getArgBool(const OpalPreEncodedKey& key, bool& out);
    bool getArgMap(const OpalPreEncodedKey& key, std::map<std::string, OpalValue>& out);
    void getMandatoryArgU64(const OpalPreEncodedKey& key, uint64_t& out);
    void getMandatoryArg(const OpalPreEncodedKey& key, std::string& out);
    void getMandatoryArgU64Array(const OpalPreEncodedKey& key, std::vector<uint64_t>& out);
    // Any mandatory argument: read(reader, out) reads the value at the reader.
    template <class T, class Read>
    void getMandatoryArgWith(const OpalPreEncodedKey& key, T& out, Read read);

    // A complete success response with a Null result; returns its words.
    const uint64_t* setOkResponse();
    // Opens a success response; the handler appends the result to the
    // returned writer and finishResponse closes it.
    OpalWordJsonWriter& beginResponse();
    // Replaces the response with a complete error response; a non-empty data
    // text is parsed as JSON (its parse error is thrown). Returns its words.
    const uint64_t* setErrorResponse(OpalErrorCode code, const std::string& message, const std::string& data);
    // Closes an open response and hands the response to the sink.
    void finishResponse(OpalInterface& sendInterface);

    const OpalWordJsonWriter& getResponse() const { return response_; }

private:
    // The request id, or 0 for a notification.
    uint64_t responseId() const;
    size_t appendResponseStart(uint64_t errorWord);
    void closeOpenResponse();
    template <class Body>
    static void recodeArgumentErrors(Body body);

    const uint64_t* message_;
    const OpalRequestOrigin* origin_;
    OpalWordJsonReader reader_;
    OpalWordJsonRequestReader request_;
    OpalWordJsonWriter response_;
    bool responseOpen_ = false;
    size_t responseHeader_ = 0;
};

template <class Body>
void OpalReceivedRequest::recodeArgumentErrors(Body body) {
    try {
        body();
    } catch (OpalErrorTypeMismatch& mismatch) {
        mismatch.setErrorCode(E_argument_type_mismatch);
        throw;
    } catch (OpalErrorUnknownMember& missing) {
        missing.setErrorCode(E_missing_mandatory_argument);
        missing.setMessage("Missing mandatory argument.");
        throw;
    }
}

template <class T, class Read>
void OpalReceivedRequest::getMandatoryArgWith(const OpalPreEncodedKey& key, T& out, Read read) {
    recodeArgumentErrors([&] {
        OpalWordJsonObjectReader& params = request_.getParams();
        if (!params.findMember(key)) throw OpalErrorUnknownMember(key);
        try {
            read(params.getReader(), out);
        } catch (OpalErrorTypeMismatch& mismatch) {
            mismatch.setMemberKeyContext(key);
            throw;
        }
    });
}

}  // namespace r0main
}  // namespace opal
