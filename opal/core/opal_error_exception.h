#pragma once
// The exception family of the Opal interface. Every exception carries an
// error code; the string-carrying ones add a message and a JSON data text.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "opal/core/opal_error_code.h"

namespace opal {
namespace r0main {

class OpalPreEncodedKey;

class OpalErrorException : public std::exception {
public:
    explicit OpalErrorException(OpalErrorCode code);
    // A copy takes the code but never the cached text: it builds its own.
    OpalErrorException(const OpalErrorException& other);
    OpalErrorException& operator=(const OpalErrorException& other);
    ~OpalErrorException() override;

    // "<class>(errorCode=<name>[, message=..][, data=..][, call=..])", built on
    // the first call and returned unchanged afterwards.
    const char* what() const noexcept override;
    virtual std::string getMessage() const;
    virtual void setMessage(const std::string& message);
    virtual std::string getData() const;
    virtual std::string getCall() const;
    // One line for logs: "<code name>[: message][ (data=..)][ (call=..)]".
    virtual std::string fullMessage() const;
    virtual const char* getClassName() const;

    OpalErrorCode getErrorCode() const { return errorCode_; }
    void setErrorCode(OpalErrorCode code) { errorCode_ = code; }

private:
    std::string buildWhat() const;

    OpalErrorCode errorCode_;
    mutable std::unique_ptr<char[]> whatText_;
};

class OpalErrorExceptionString : public OpalErrorException {
public:
    OpalErrorExceptionString(OpalErrorCode code, std::string message, std::string data);

    std::string getMessage() const override;
    void setMessage(const std::string& message) override;
    std::string getData() const override;
    const char* getClassName() const override;

    // data = "{name:" + name as a JSON string literal + "}".
    void setMemberNameContext(const std::string& name);
    void setMemberKeyContext(const OpalPreEncodedKey& key);

private:
    std::string message_;
    std::string data_;
};

class OpalErrorTypeMismatch : public OpalErrorExceptionString {
public:
    OpalErrorTypeMismatch(const std::string& message, const std::string& memberName = std::string(),
                          OpalErrorCode code = E_type_mismatch);
    const char* getClassName() const override;
};

class OpalInternalError : public OpalErrorExceptionString {
public:
    explicit OpalInternalError(const std::string& message);
    const char* getClassName() const override;
};

class OpalErrorWordJsonEncodingError : public OpalErrorExceptionString {
public:
    explicit OpalErrorWordJsonEncodingError(const std::string& message);
    const char* getClassName() const override;
};

class OpalErrorUnknownMember : public OpalErrorExceptionString {
public:
    explicit OpalErrorUnknownMember(const OpalPreEncodedKey& key);
    const char* getClassName() const override;
};

class OpalErrorJsonParseError : public OpalErrorExceptionString {
public:
    explicit OpalErrorJsonParseError(const std::string& message);
    const char* getClassName() const override;
};

// An outgoing request answered with an error response: the response's code,
// message and data, the request's words and the names of caller and target.
class OpalErrorExceptionRequest : public OpalErrorExceptionString {
public:
    OpalErrorExceptionRequest(OpalErrorCode code, std::string message, std::string data,
                              std::vector<uint64_t> requestWords, std::string callerName,
                              std::string targetName);
    const char* getClassName() const override;
    // The describer's text for the request words; empty while none is set.
    std::string getCall() const override;

    // Describes a failed call from the request words and the two names. The
    // layer that can print requests installs it.
    using CallDescriber = std::string (*)(const std::vector<uint64_t>& requestWords,
                                          const std::string& callerName, const std::string& targetName);
    static void setCallDescriber(CallDescriber describer);

    const std::vector<uint64_t>& getRequestWords() const { return requestWords_; }
    const std::string& getCallerName() const { return callerName_; }
    const std::string& getTargetName() const { return targetName_; }

private:
    std::vector<uint64_t> requestWords_;
    std::string callerName_;
    std::string targetName_;
};

// Carries a static message text that is never copied or freed.
class OpalErrorExceptionCString : public OpalErrorException {
public:
    OpalErrorExceptionCString(OpalErrorCode code, const char* staticMessage);
    std::string getMessage() const override;
    const char* getClassName() const override;

private:
    const char* message_;
};

// The text of every unreadable incoming request.
extern const char kMalformattedRequestMessage[];

}  // namespace r0main
}  // namespace opal
