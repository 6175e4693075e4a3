// Parameter values between their text form and the value record, and the
// checks of a value against a parameter's description. The export layer
// checks command-line values with these.
#pragma once

#include <cstdint>
#include <string>

#include "debug/core/params.h"
#include "debug/core/qedi_parameter_records.h"
#include "debug/core/qedi_return.h"

namespace quorix {
class QEDI;
}

// Stores `text` in `value` by its data type (id untouched, no range check).
// QEDI_RET_INVALID_ARGUMENT, with `value` unchanged, when the text does not
// convert or the data type is unknown.
quorix::QEDIReturn_t setParameterValueFromText(quorix::QEDIParameterValue_t& value, const std::string& text);

// "true"/"false", signed decimal, or the text value. QEDI_RET_INVALID_ARGUMENT,
// with `text` unchanged, for an unknown data type.
quorix::QEDIReturn_t parameterValueToText(const quorix::QEDIParameterValue_t& value, std::string& text);

// The published default as a value text: "true"/"false", the default text of
// an integer when it has one (else decimal), or the string.
std::string parameterDefaultText(const quorix::QEDIParameterInfo_t& parameter);

// `given` with the published default of each of the `count` parameters that
// it does not set: what a component created through its factory reads for a
// parameter nobody set.
loom::Params withPublishedDefaults(const loom::Params& given, const quorix::QEDIParameterInfo_t* parameters,
                                   uint32_t count);

// True when `text` is a valid value for the parameter; otherwise fills `error`.
bool checkParameterText(const quorix::QEDIParameterInfo_t& parameter, const std::string& text,
                        quorix::QEDIFactoryErrorMessage_t& error);

// True when `value` is valid for the parameter; otherwise fills `error`.
bool checkParameterValue(const quorix::QEDIParameterInfo_t& parameter,
                         const quorix::QEDIParameterValue_t& value, quorix::QEDIFactoryErrorMessage_t& error);

// From now on every integer of this process counts as in range.
void disableParameterRangeChecks();

// The integer range rule: no range for a maximum of INT64_MAX, a minimum of
// INT64_MIN, or minimum 0 with maximum -1; a minimum above the maximum
// compares unsigned.
bool isParameterValueInRange(const quorix::QEDIParameterInfo_t& parameter, int64_t value);

// The integer text rule: strtoull with automatic base, the whole text
// consumed, no overflow. False when it does not convert, the empty text and
// a text that begins with white space included.
bool parseParameterInteger(const std::string& text, int64_t& value);

// Fetches the last error text of `debugInterface` into `text`. A text that
// fills the buffer is asked for again with a larger one, keeping the longer
// answer: an interface that clears its text when it is fetched answers the
// second request with nothing. A length above the buffer is taken as the
// buffer size. The interface's own failure is passed on; QEDI_RET_CODE_6
// when no buffer can be had.
quorix::QEDIReturn_t readErrorMessage(quorix::QEDI& debugInterface, std::string& text);
