// The serializers that keep checkpointed state in a JSONValue: one class per
// operation (save into an Object, restore from a value, compare with a value).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/checkpoint/serialization_interface.h"
#include "framework/json/json_value.h"

namespace cp {

// State and navigation shared by the three serializers: `current` is the
// container that receives or supplies the next field, `frames` the
// containers entered and not yet left, outermost first.
class JSONSerializationBase : public SerializationInterface {
public:
    const loom::JSONValue& root() const { return root_; }
    // False once a compare met a difference; meaningful for compare only.
    bool isConsistent() const { return consistent_; }

    void reportMessage(const char* text) override;

protected:
    JSONSerializationBase(Callback* callback, loom::JSONValue value, bool consistent);
    explicit JSONSerializationBase(Callback* callback);

    // Save: adds the field `value` to current, as the next element or as
    // member `name`.
    void store(const char* name, loom::JSONValue value);
    // Save: adds an empty container to current and enters it.
    void enterNew(const char* operation, const char* name, loom::JSONValue container);
    // Restore and compare: the saved value of the next field.
    const loom::JSONValue& nextSaved(const char* name);
    // Restore and compare: enters the saved member or element.
    loom::JSONValue& enterSaved(const char* operation, const char* name);
    // Leaves the current container, which must be of `kind` and lie under
    // `name`; `countElements` refuses an array not read to its end.
    void leave(const char* operation, const char* name, loom::JSONValue::Type kind, bool countElements);
    // Reports a compare difference of the field `name`.
    void reportDifference(const char* name, const std::string& expected, const std::string& found);

private:
    struct Frame {
        loom::JSONValue* container;
        uint64_t resumeIndex;
    };

    loom::JSONValue& add(const char* operation, const char* name, loom::JSONValue value);
    loom::JSONValue& savedValue(const char* operation, const char* name);
    void enter(loom::JSONValue& container);
    std::string pathOf(const char* name) const;

    loom::JSONValue root_;
    std::vector<Frame> frames_;
    loom::JSONValue* current_;
    uint64_t index_ = 0;
    bool consistent_;
    Callback* callback_;
};

template <Operation Op>
class JSONSerialization final : public JSONSerializationBase {
public:
    // Restore and compare work on a copy of `value` (none when it is moved in).
    JSONSerialization(Callback* callback, loom::JSONValue value);
    // Save starts from an empty Object.
    explicit JSONSerialization(Callback* callback);

    void field(const char* name, uint8_t* value) override;
    void field(const char* name, uint16_t* value) override;
    void field(const char* name, uint32_t* value) override;
    void field(const char* name, uint64_t* value) override;
    void field(const char* name, int8_t* value) override;
    void field(const char* name, int16_t* value) override;
    void field(const char* name, int32_t* value) override;
    void field(const char* name, int64_t* value) override;
    void field(const char* name, double* value) override;
    void field(const char* name, bool* value) override;
    void field(const char* name, std::string* value) override;
    void start_object(const char* name) override;
    void end_object(const char* name) override;
    void start_array(const char* name, uint64_t* count) override;
    void end_array(const char* name) override;
    bool isSaving() override { return Op != RESTORE; }

private:
    template <typename T>
    void handleField(const char* name, T* value);
};

extern template class JSONSerialization<SAVE>;
extern template class JSONSerialization<RESTORE>;
extern template class JSONSerialization<COMPARE>;

}  // namespace cp
