#include "framework/trace/trace_field_description.h"

#include <cstring>
#include <memory>

namespace {

// Names handed out by addEnumValue stay valid until the process ends.
class EnumNameStore {
public:
    EnumNameStore() { names_.reserve(4000); }

    const char* keep(const char* name) {
        const std::size_t length = std::strlen(name) + 1;
        names_.push_back(std::make_unique<char[]>(length));
        std::memcpy(names_.back().get(), name, length);
        return names_.back().get();
    }

private:
    std::vector<std::unique_ptr<char[]>> names_;
};

EnumNameStore& enumNameStore() {
    static EnumNameStore store;
    return store;
}

}  // namespace

TraceFieldDescription& TraceFieldDescription::addEnumValue(int32_t value, const char* name) {
    enumValues_.emplace_back(value, enumNameStore().keep(name != nullptr ? name : ""));
    return *this;
}

const char* TraceFieldDescription::enumValueName(int32_t value) const {
    for (const EnumValue& entry : enumValues_) {
        if (entry.first == value) return entry.second;
    }
    return nullptr;
}
