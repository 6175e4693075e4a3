/*
 * Builds field descriptions and keeps the enumeration elements of a field in a vector sorted by
 * value. Lookups and edits by value share one binary search, which gives either the element or the
 * place where it belongs, so a value occurs at most once. A field has no source until attach gives
 * it an owner and an index.
 */
#include "framework/trace/event_field_type.h"

#include <algorithm>
#include <stdexcept>

#include "framework/trace/event_source_base.h"
#include "framework/trace/literal_text.h"

namespace loom {

namespace {

// Runs inside the initializer lists, so a null text ends the construction with an exception before
// it can be interned.
InternedName requiredText(const char* text, const char* what) {
    if (text == nullptr) throw std::invalid_argument(std::string("trace field: null ") + what);
    return internLiteral(text);
}

bool valueBelow(const QTX::v1::EnumElement& element, uint32_t value) {
    return element.value < value;
}

}  // namespace

// Size 0 stands for a variable-length value. If the maximum is 0 as well it stays 0, which the
// storing code takes as no limit set by the field.
LOOMEventFieldType::LOOMEventFieldType(const char* name, const char* description, int32_t type, uint16_t size,
                                       uint16_t maxSize)
    : name_(requiredText(name, "name")),
      description_(requiredText(description, "description")),
      type_(type),
      size_(size),
      maxSize_(maxSize == 0 ? size : maxSize) {}

// The elements are copied into a vector of its own, so later edits of either field leave the other
// alone. Owner and index are not taken over; attach sets them.
LOOMEventFieldType::LOOMEventFieldType(const char* name, const char* description,
                                       const LOOMEventFieldType& like)
    : name_(requiredText(name, "name")),
      description_(requiredText(description, "description")),
      type_(like.type_),
      size_(like.size_),
      maxSize_(like.maxSize_),
      enumElements_(like.enumElements_) {}

QTX::v1::TraceSource* LOOMEventFieldType::getSource() const {
    return owner_;
}

void LOOMEventFieldType::attach(EventSourceBase* owner, int32_t index) {
    owner_ = owner;
    index_ = index;
}

QTX::v1::EnumElement LOOMEventFieldType::getEnumElement(uint32_t index) const {
    if (index >= enumElements_.size()) return {0, nullptr};
    return enumElements_[index];
}

std::vector<QTX::v1::EnumElement>::iterator LOOMEventFieldType::lowerBound(uint32_t value) {
    return std::lower_bound(enumElements_.begin(), enumElements_.end(), value, valueBelow);
}

std::vector<QTX::v1::EnumElement>::const_iterator LOOMEventFieldType::lowerBound(uint32_t value) const {
    return std::lower_bound(enumElements_.begin(), enumElements_.end(), value, valueBelow);
}

const char* LOOMEventFieldType::getEnumName(uint32_t value) const {
    auto it = lowerBound(value);
    // The search stops at the first value not below the wanted one: among 1, 4 and 9, looking for
    // 5 lands on 9. Hence the test for equality.
    return it != enumElements_.end() && it->value == value ? it->name : nullptr;
}

bool LOOMEventFieldType::insertEnumElement(uint32_t value, const char* name) {
    auto it = lowerBound(value);
    if (it != enumElements_.end() && it->value == value) return false;
    // Inserting at the found place keeps the order that the binary search relies on. Only the
    // pointer to the name is kept, so the text must outlive the element.
    enumElements_.insert(it, {value, name});
    return true;
}

bool LOOMEventFieldType::renameEnumElement(uint32_t value, const char* name) {
    auto it = lowerBound(value);
    if (it == enumElements_.end() || it->value != value) return false;
    it->name = name;
    return true;
}

bool LOOMEventFieldType::eraseEnumElement(uint32_t value) {
    auto it = lowerBound(value);
    if (it == enumElements_.end() || it->value != value) return false;
    enumElements_.erase(it);
    return true;
}

}  // namespace loom
