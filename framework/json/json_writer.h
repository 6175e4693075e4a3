// Writes a JSONValue as JSON text that JSONReader reads back unchanged:
// string bytes and object keys are escaped where needed, integers are exact,
// and doubles are written with the fewest digits that read back to the same
// double.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "framework/json/json_value.h"

namespace loom {

class JSONStreamWriter {
public:
    JSONStreamWriter(bool hexIntegers, bool pretty);
    JSONStreamWriter(const JSONStreamWriter&) = delete;
    JSONStreamWriter& operator=(const JSONStreamWriter&) = delete;

    // Writes `value` and everything inside it, then flushes. The stream's
    // formatting flags are the same afterwards.
    virtual std::ostream& write(std::ostream& out, const JSONValue& value);
    virtual ~JSONStreamWriter() = default;

    void increaseIndent();
    void decreaseIndent();
    void writeNewLine(std::ostream& out);

protected:
    // A quoted string or key by the escape rule.
    static void writeQuoted(std::ostream& out, const std::string& text);

    bool pretty;
    uint32_t indentLevel = 0;
    bool hexIntegers;
    std::string separator;

private:
    void writeObject(std::ostream& out, const JSONValue& value);
    void writeArray(std::ostream& out, const JSONValue& value);
};

// Writes every object with its "component" member first and its "version"
// member second, so that a checkpoint stream opens with its header.
class JSONCheckpointWriter : public JSONStreamWriter {
public:
    using JSONStreamWriter::JSONStreamWriter;

    std::ostream& write(std::ostream& out, const JSONValue& value) override;

    void writeCheckpointObject(std::ostream& out, const JSONValue& object);

private:
    void writeMember(std::ostream& out, const std::string& key, const JSONValue& value);
};

// The shortest decimal text that reads back to exactly `value` ("0.1",
// "1e+20", "3.14159265"); infinities and NaN come out as "inf" and "nan".
std::string formatShortestDouble(double value);

}  // namespace loom
