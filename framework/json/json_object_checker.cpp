/*
 * Reads members of one JSON object and collects failures in flags instead of stopping at the
 * first. Call requireU64 for each expected member and reportRemaining last: it decides which
 * members are unexpected from the keys asked for until then, and its result sums up the flags.
 */
#include "framework/json/json_object_checker.h"

#include <limits>

#include "runtime/text/shown_text.h"

using loom::JSONValue;

// The object and the stream are held by reference, so both must outlive the checker.
JSONObjectChecker::JSONObjectChecker(std::string name_, const JSONValue& object_, std::ostream& errors_,
                                     std::string expectedTypeName_, bool allowUnknownKeys_)
    : name(std::move(name_)),
      object(object_),
      errors(errors_),
      expectedTypeName(std::move(expectedTypeName_)),
      allowUnknownKeys(allowUnknownKeys_) {}

void JSONObjectChecker::writeKeyPrefix(const std::string& key, const char* description) {
    errors << "error related to key \"" << glr::escaped(key) << "\"";
    if (*description) errors << " (" << description << ")";
    errors << ": ";
}

void JSONObjectChecker::requireU64(const char* key, const char* description, uint64_t& out) {
    // After a type error the later calls do nothing, so reportRemaining reports it once instead of
    // once per member.
    if (objectTypeError) return;
    const JSONValue* member = nullptr;
    try {
        member = &object.get(key);
    } catch (const JSONValue::WrongType&) {
        objectTypeError = true;
        actualTypeName = JSONValue::typeName(object.getType());
        return;
    } catch (const JSONValue::OutOfRange&) {
        writeKeyPrefix(key, description);
        errors << "required key missing\n";
        keyMissing = true;
        return;
    }
    // Noted before the value is read, so a member with a wrong type is not also reported as
    // unexpected.
    knownKeys.insert(key);
    try {
        // When getU64 throws, the assignment does not happen, which leaves out as it was.
        out = member->getU64();
    } catch (const JSONValue::WrongType&) {
        writeKeyPrefix(key, description);
        errors << "expected type integer but actual type is " << JSONValue::typeName(member->getType())
               << '\n';
        valueError = true;
    } catch (const JSONValue::Underflow&) {
        writeKeyPrefix(key, "expected value in the range ");
        errors << "0.." << std::numeric_limits<uint64_t>::max() << '\n';
        valueError = true;
    }
}

bool JSONObjectChecker::reportRemaining() {
    if (objectTypeError) {
        errors << "error: " << name << ": expected type " << expectedTypeName << " but actual type is "
               << actualTypeName << '\n';
        return false;
    }
    bool ok = true;
    if (!allowUnknownKeys) {
        for (auto it = object.objectBegin(); it != object.objectEnd(); ++it) {
            if (knownKeys.count(it->first)) continue;
            writeKeyPrefix(it->first, "unexpected key");
            ok = false;
        }
    }
    return ok && !keyMissing && !valueError;
}
