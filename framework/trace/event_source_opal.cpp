// A trace source's event-source entry in its component's debug-and-trace
// instance: created when the source is attached, kept in step with the
// source's name, description, fields and enumerations.
#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/trace/event_source_base.h"
#include "framework/trace/opal_trace_stream.h"
#include "opal/builder/opal_instance_builder.h"
#include "opal/core/opal_error_exception.h"
#include "opal/events/opal_instance_event.h"

namespace loom {

namespace {

using opal::r0main::EventFieldInfo;
using opal::r0main::EventSourceEntry;

// The type names of the field type codes, by code.
constexpr const char* kFieldTypeNames[] = {"uint", "int", "bool", "uint", "float", "string"};

// Maps a type code to the name stored in the entry. Codes 0 and 3 both give "uint", so the name
// cannot be turned back into the code. A code outside the table, such as -1 or 6, gives the
// fallback text rather than an exception.
std::string fieldTypeName(int32_t type) {
    if (type < 0 || static_cast<size_t>(type) >= std::size(kFieldTypeNames))
        return "(invalid QTX field type)";
    return kFieldTypeNames[type];
}

// Integers the debugger cannot take as one 64-bit number.
bool needsByteArray(const LOOMEventFieldType& field) {
    // Only codes 0 and 1 count as integers here. A 16-byte field of code 0 answers true and an
    // 8-byte one false; size 0 also answers true.
    const bool integer = field.getType() == 0 || field.getType() == 1;
    return integer && (field.getSize() == 0 || field.getSize() > 8);
}

opal::r0main::FunctionArgInfo byteArrayOption() {
    opal::r0main::FunctionArgInfo option;
    option.type = "bool";
    option.description =
        "Use byte array type for data (true, default) or use uint64_t[] array for data (false).";
    // The default in defval is also spelled out in the description text, so the two must change
    // together.
    option.optional = true;
    option.defval = opal::r0main::OpalValue::fromBool(true);
    return option;
}

// Answers the description inside the entry, not a copy, so that createOpalEventSource can append
// enumeration elements to it.
EventFieldInfo& addFieldDescription(EventSourceEntry& entry, const LOOMEventFieldType& field) {
    return entry.info.addField(field.getName(), fieldTypeName(field.getType()), field.getSize(),
                               field.getDescription());
}

// A null name becomes an empty symbol, because a std::string must not be built from a null
// pointer.
opal::r0main::EnumElementInfo enumElement(uint32_t value, const char* name) {
    return {opal::r0main::OpalValue::fromU64(value), name != nullptr ? name : "", std::string()};
}

// The description of the field in the entry; throws OpalInternalError
// "<operation>(): Field <name> not found" when there is none.
EventFieldInfo& fieldDescription(EventSourceEntry& entry, const LOOMEventFieldType& field,
                                 const char* operation) {
    // The search goes by name, not index: if two descriptions share a name, the first one is used.
    for (EventFieldInfo& description : entry.info.fields) {
        if (description.name == field.getName()) return description;
    }
    throw opal::r0main::OpalInternalError(std::string(operation) + "(): Field " + field.getName() +
                                          " not found");
}

}  // namespace

void EventSourceBase::attachOpalInstance(opal::r0main::OpalInstance* instance) {
    if (opalInstance_ != nullptr || instance == nullptr) return;
    opalInstance_ = instance;
    // The builder must be set before the call below, which returns at once while it is null.
    opalBuilder_ = &opal::r0main::getBuilder(*instance);
    createOpalEventSource();
}

// With the builder null, opalEntry answers null and later changes to the source skip the entry.
// The stream link is kept.
void EventSourceBase::detachOpalInstance() {
    opalInstance_ = nullptr;
    opalBuilder_ = nullptr;
}

// Builds the entry from the source's current state, so fields and enumeration elements added
// before attaching are included.
void EventSourceBase::createOpalEventSource() {
    if (opalBuilder_ == nullptr) return;
    opal::r0main::OpalInstanceEvent* events = opalBuilder_->getInstanceEvent();
    if (events->hasEventSource(name_.str())) {
        std::cout << "Warning: EventSourceBase::createOpalEventSource(): Overwriting existing event source '"
                  << name_.str() << "'\n";
        events->deleteEventSource(name_.str());
    }
    EventSourceEntry& entry = events->addEventSource(name_.str(), hidden_ != 0);
    entry.info.description = description_.str();
    // One wide field is enough to give the whole entry the option: integer fields of 4, 8 and 16
    // bytes set it because of the last.
    bool byteArray = false;
    for (const auto& field : fields_) {
        EventFieldInfo& description = addFieldDescription(entry, *field);
        for (uint32_t i = 0; i < field->getNumberOfEnumElements(); ++i) {
            const QTX::v1::EnumElement element = field->getEnumElement(i);
            description.enums.push_back(enumElement(element.value, element.name));
        }
        byteArray = byteArray || needsByteArray(*field);
    }
    if (byteArray) entry.info.options[kUseByteArrayOption] = byteArrayOption();
    // The delegate is bound to this object's address, so it must not be called once the source is
    // destroyed.
    entry.streamCreateDelegate.set(this, &createTraceSourceStream);
}

TraceStreamLink& EventSourceBase::opalStreamLink() {
    if (!opalStreams_) opalStreams_ = std::make_unique<TraceStreamLink>(*this);
    return *opalStreams_;
}

// Looks the entry up anew by the current name on each call, and checks that it exists before
// asking for it.
EventSourceEntry* EventSourceBase::opalEntry() const {
    if (opalBuilder_ == nullptr) return nullptr;
    opal::r0main::OpalInstanceEvent* events = opalBuilder_->getInstanceEvent();
    return events->hasEventSource(name_.str()) ? &events->enhanceEventSource(name_.str()) : nullptr;
}

void EventSourceBase::renameOpalEntry(const std::string& newName) {
    if (opalBuilder_ == nullptr) return;
    if (opalEntry() != nullptr) {
        // name_ must still hold the old name here, since it is the key of the entry being renamed.
        opalBuilder_->getInstanceEvent()->renameEventSource(name_.str(), newName);
    } else {
        // createOpalEventSource reads name_, so the new name has to be in place first.
        name_ = InternedName(newName);
        createOpalEventSource();
    }
}

void EventSourceBase::describeOpalEntry(const std::string& description) {
    if (EventSourceEntry* entry = opalEntry()) entry->info.description = description;
}

void EventSourceBase::addOpalField(const LOOMEventFieldType& field) {
    if (EventSourceEntry* entry = opalEntry()) addFieldDescription(*entry, field);
}

void EventSourceBase::addOpalEnumElement(const LOOMEventFieldType& field, uint32_t value, const char* name) {
    // The value is not checked for duplicates: adding the same one twice leaves two elements.
    if (EventSourceEntry* entry = opalEntry())
        fieldDescription(*entry, field, "addEnumElement").enums.push_back(enumElement(value, name));
}

void EventSourceBase::renameOpalEnumElement(const LOOMEventFieldType& field, uint32_t value,
                                            const char* name) {
    EventSourceEntry* entry = opalEntry();
    if (entry == nullptr) return;
    for (opal::r0main::EnumElementInfo& element :
         fieldDescription(*entry, field, "renameEnumElement").enums) {
        // Every element with this value gets the new symbol; a value that is not listed changes
        // nothing.
        if (element.value.toU64() == value) element.symbol = name != nullptr ? name : "";
    }
}

void EventSourceBase::removeOpalEnumElement(const LOOMEventFieldType& field, uint32_t value) {
    EventSourceEntry* entry = opalEntry();
    if (entry == nullptr) return;
    std::vector<opal::r0main::EnumElementInfo>& enums =
        fieldDescription(*entry, field, "removeEnumElement").enums;
    // Drops all elements with the value and keeps the order of the rest: removing 2 from 1, 2, 2,
    // 3 leaves 1, 3.
    enums.erase(std::remove_if(enums.begin(), enums.end(),
                               [value](const opal::r0main::EnumElementInfo& element) {
                                   return element.value.toU64() == value;
                               }),
                enums.end());
}

}  // namespace loom
