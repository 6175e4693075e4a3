/*
 * Builds the text of the Opal exceptions from an error code and up to three optional parts:
 * message, data and call. The base class composes the text through virtual getters that return
 * empty strings by default, and derived classes override those they have something for. what()
 * composes its text on first use and keeps it in the object, while fullMessage() builds a shorter
 * form afresh. The call part comes from a describer function installed for the whole program,
 * without which it stays empty.
 */
#include "opal/core/opal_error_exception.h"

#include <atomic>
#include <cstring>

#include "opal/core/opal_key.h"
#include "opal/core/opal_text_utils.h"

namespace opal {
namespace r0main {

const char kMalformattedRequestMessage[] =
    "Received malformatted request. Expecting optional id (NumberU64), mandatory method (String), "
    "optional params (Object).";

OpalErrorException::OpalErrorException(OpalErrorCode code) : errorCode_(code) {}

// The composed text is not copied; the copy starts without one and builds its own when what() is
// called.
OpalErrorException::OpalErrorException(const OpalErrorException& other)
    : std::exception(other), errorCode_(other.errorCode_) {}

OpalErrorException& OpalErrorException::operator=(const OpalErrorException& other) {
    errorCode_ = other.errorCode_;
    // The kept text names the old code, so it is dropped and what() composes it again.
    whatText_.reset();
    return *this;
}

OpalErrorException::~OpalErrorException() = default;

// Empty parts are left out with their labels. OpalInternalError("x") gives
// "OpalInternalError(errorCode=E_internal_error, message=x)".
std::string OpalErrorException::buildWhat() const {
    std::string text = getClassName();
    text += "(errorCode=";
    text += errorCodeToString(errorCode_);
    const std::string message = getMessage();
    if (!message.empty()) text += ", message=" + message;
    const std::string data = getData();
    if (!data.empty()) text += ", data=" + data;
    const std::string call = getCall();
    if (!call.empty()) text += ", call=" + call;
    text += ")";
    return text;
}

// The returned pointer must stay valid after the call, so the text lives in the object rather than
// in a local string. Nothing may escape a noexcept function, hence the catch-all around the
// allocations and the virtual getters.
const char* OpalErrorException::what() const noexcept {
    if (!whatText_) {
        try {
            const std::string text = buildWhat();
            std::unique_ptr<char[]> copy(new char[text.size() + 1]);
            std::memcpy(copy.get(), text.c_str(), text.size() + 1);
            // Stored only once complete: after a failure the member is still null, and the next
            // call tries again.
            whatText_ = std::move(copy);
        } catch (...) {
            // Composing the text failed (out of memory, or a call description that
            // cannot be read): the class name is all that can be said.
            return getClassName();
        }
    }
    return whatText_.get();
}

std::string OpalErrorException::getMessage() const {
    return std::string();
}
// The base class has nowhere to keep a message, so this does nothing unless a derived class
// overrides it.
void OpalErrorException::setMessage(const std::string&) {}
std::string OpalErrorException::getData() const {
    return std::string();
}
std::string OpalErrorException::getCall() const {
    return std::string();
}

// Unlike what(), it leaves out the class name and is not kept. OpalInternalError("x") gives
// "E_internal_error: x".
std::string OpalErrorException::fullMessage() const {
    std::string text = errorCodeToString(errorCode_);
    const std::string message = getMessage();
    if (!message.empty()) text += ": " + message;
    const std::string data = getData();
    if (!data.empty()) text += " (data=" + data + ")";
    const std::string call = getCall();
    if (!call.empty()) text += " (call=" + call + ")";
    return text;
}

// Overrides should return a string literal as here: what() hands the pointer out as it is when
// composing fails, so it must not depend on an allocation or a temporary.
const char* OpalErrorException::getClassName() const {
    return "OpalErrorException";
}

OpalErrorExceptionString::OpalErrorExceptionString(OpalErrorCode code, std::string message, std::string data)
    : OpalErrorException(code), message_(std::move(message)), data_(std::move(data)) {}

std::string OpalErrorExceptionString::getMessage() const {
    return message_;
}
void OpalErrorExceptionString::setMessage(const std::string& message) {
    message_ = message;
}
std::string OpalErrorExceptionString::getData() const {
    return data_;
}
const char* OpalErrorExceptionString::getClassName() const {
    return "OpalErrorExceptionString";
}

// Replaces the whole data text, so data given to the constructor is lost once a member name is
// set.
void OpalErrorExceptionString::setMemberNameContext(const std::string& name) {
    data_ = "{name:" + quoteString(name, true) + "}";
}

void OpalErrorExceptionString::setMemberKeyContext(const OpalPreEncodedKey& key) {
    setMemberNameContext(key.name());
}

OpalErrorTypeMismatch::OpalErrorTypeMismatch(const std::string& message, const std::string& memberName,
                                             OpalErrorCode code)
    : OpalErrorExceptionString(code, message, std::string()) {
    // With no name the data stays empty and the composed text has no data part, rather than one
    // with an empty name.
    if (!memberName.empty()) setMemberNameContext(memberName);
}
const char* OpalErrorTypeMismatch::getClassName() const {
    return "OpalErrorTypeMismatch";
}

OpalInternalError::OpalInternalError(const std::string& message)
    : OpalErrorExceptionString(E_internal_error, message, std::string()) {}
const char* OpalInternalError::getClassName() const {
    return "OpalInternalError";
}

OpalErrorWordJsonEncodingError::OpalErrorWordJsonEncodingError(const std::string& message)
    : OpalErrorExceptionString(E_wordjson_encoding_error, message, std::string()) {}
const char* OpalErrorWordJsonEncodingError::getClassName() const {
    return "OpalErrorWordJsonEncodingError";
}

// The message is the same for every key; the member's name appears only in the data part.
OpalErrorUnknownMember::OpalErrorUnknownMember(const OpalPreEncodedKey& key)
    : OpalErrorExceptionString(E_unknown_member, "Unknown object member.", std::string()) {
    setMemberKeyContext(key);
}
const char* OpalErrorUnknownMember::getClassName() const {
    return "OpalErrorUnknownMember";
}

OpalErrorJsonParseError::OpalErrorJsonParseError(const std::string& message)
    : OpalErrorExceptionString(E_json_parse_error, message, std::string()) {}
const char* OpalErrorJsonParseError::getClassName() const {
    return "OpalErrorJsonParseError";
}

// The request is kept as raw words and is turned into text only when getCall() runs, so throwing
// does not pay for describing the call.
OpalErrorExceptionRequest::OpalErrorExceptionRequest(OpalErrorCode code, std::string message,
                                                     std::string data, std::vector<uint64_t> requestWords,
                                                     std::string callerName, std::string targetName)
    : OpalErrorExceptionString(code, std::move(message), std::move(data)),
      requestWords_(std::move(requestWords)),
      callerName_(std::move(callerName)),
      targetName_(std::move(targetName)) {}
const char* OpalErrorExceptionRequest::getClassName() const {
    return "OpalErrorExceptionRequest";
}

namespace {
// Atomic because one thread may install the describer while another is composing an exception's
// text. Null until setCallDescriber is called.
std::atomic<OpalErrorExceptionRequest::CallDescriber> callDescriber{nullptr};
}  // namespace

void OpalErrorExceptionRequest::setCallDescriber(CallDescriber describer) {
    callDescriber.store(describer);
}

std::string OpalErrorExceptionRequest::getCall() const {
    // Loaded once, so that the pointer tested is the pointer called even if another thread
    // replaces it in between.
    const CallDescriber describer = callDescriber.load();
    return describer ? describer(requestWords_, callerName_, targetName_) : std::string();
}

// Built directly on OpalErrorException rather than on OpalErrorExceptionString, so it takes a
// message but no data text.
OpalErrorExceptionCString::OpalErrorExceptionCString(OpalErrorCode code, const char* staticMessage)
    : OpalErrorException(code), message_(staticMessage) {}
std::string OpalErrorExceptionCString::getMessage() const {
    return message_;
}
const char* OpalErrorExceptionCString::getClassName() const {
    return "OpalErrorExceptionCString";
}

}  // namespace r0main
}  // namespace opal
