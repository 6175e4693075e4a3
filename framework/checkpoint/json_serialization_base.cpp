/*
 * Walks a JSON tree for all three operations, one container at a time. current_ points into root_,
 * index_ is the position of the next array element, and each frame keeps a parent with the index
 * at which to go on once its child is left. Save adds through add(); restore and compare look up
 * through savedValue(), by index in an array and by name in an object. Every enter needs a
 * matching leave, and calls that do not fit the current container throw.
 */
#include "framework/checkpoint/json_serialization.h"

#include <utility>

namespace cp {

using loom::JSONValue;

namespace {

// The call as the refusal texts show it: field("x", ...), field(...),
// start_object("x"), start_object().
std::string callText(const char* operation, const char* name, bool isField) {
    std::string text = operation;
    if (name) return text + "(\"" + name + "\"" + (isField ? ", ...)" : ")");
    return text + (isField ? "(...)" : "()");
}

bool isFieldCall(const char* operation) {
    // The operation's text decides the wording of a refusal: "field" for values, "member" for
    // containers.
    return std::string(operation) == "field";
}

[[noreturn]] void refuse(const std::string& text) {
    throw JSONValue::SerializationException(text);
}

const char* kindName(JSONValue::Type kind) {
    return kind == JSONValue::Object ? "object" : "array";
}

}  // namespace

JSONSerializationBase::JSONSerializationBase(Callback* callback, JSONValue value, bool consistent)
    : root_(std::move(value)), current_(&root_), consistent_(consistent), callback_(callback) {}

JSONSerializationBase::JSONSerializationBase(Callback* callback)
    : root_(JSONValue::makeObject()), current_(&root_), consistent_(false), callback_(callback) {}

void JSONSerializationBase::reportMessage(const char* text) {
    // Without a callback the message is dropped.
    if (callback_) callback_->reportMessage(text);
}

JSONValue& JSONSerializationBase::add(const char* operation, const char* name, JSONValue value) {
    const bool isField = isFieldCall(operation);
    if (current_->getType() == JSONValue::Array) {
        if (name)
            refuse(callText(operation, name, isField) +
                   " current container is an array, so cannot have named members");
        current_->append(std::move(value));
        // enterNew keeps this reference as the new current container. While the child is open,
        // additions go to the child or below it, so the parent array does not change under it.
        return current_->at(current_->arraySize() - 1);
    }
    if (!name)
        refuse(callText(operation, name, isField) +
               " current container is an object, so members must be named");
    const auto added = current_->insert(name, value);
    if (!added.second) refuse(std::string(isField ? "field" : "member") + " \"" + name + "\" already exists");
    return added.first->second;
}

void JSONSerializationBase::store(const char* name, JSONValue value) {
    add("field", name, std::move(value));
    // append() does not need the index; counting here keeps index_ equal to the number of elements
    // saved.
    if (current_->getType() == JSONValue::Array) ++index_;
}

void JSONSerializationBase::enterNew(const char* operation, const char* name, JSONValue container) {
    enter(add(operation, name, std::move(container)));
}

void JSONSerializationBase::enter(JSONValue& container) {
    // The child itself is element index_, so its parent resumes one further: entering element 2
    // stores 3. pathOf subtracts the one again. Objects carry the index along without using it.
    frames_.push_back({current_, index_ + 1});
    current_ = &container;
    index_ = 0;
}

JSONValue& JSONSerializationBase::savedValue(const char* operation, const char* name) {
    // In an array the position alone decides; a name passed by the caller is not looked at.
    if (current_->getType() == JSONValue::Array) return current_->at(index_);
    // Entering does not check the kind, so current_ may be a plain value such as a number; the
    // first access inside it ends here.
    if (current_->getType() != JSONValue::Object)
        throw JSONValue::WrongType(JSONValue::Object, current_->getType());
    if (!name)
        refuse(callText(operation, name, isFieldCall(operation)) +
               " current container is an object, so members must be named");
    // The frames hold non-const pointers because save shares them; restore and compare do not
    // modify the tree through this reference.
    return const_cast<JSONValue&>(current_->get(name));
}

const JSONValue& JSONSerializationBase::nextSaved(const char* name) {
    const JSONValue& saved = savedValue("field", name);
    // Advanced only after the lookup, which needs the old index.
    if (current_->getType() == JSONValue::Array) ++index_;
    return saved;
}

JSONValue& JSONSerializationBase::enterSaved(const char* operation, const char* name) {
    JSONValue& saved = savedValue(operation, name);
    enter(saved);
    return saved;
}

void JSONSerializationBase::leave(const char* operation, const char* name, JSONValue::Type kind,
                                  bool countElements) {
    // Must run before the frame is popped, while index_ and current_ still belong to the array
    // being closed. With 2 of 3 elements read, 2 != 3 refuses the call.
    if (countElements && index_ != current_->arraySize()) {
        refuse(std::string(operation) + "(\"" + (name ? name : "") +
               "\") called before all elements were consumed. " + std::to_string(index_) +
               "items consumed but array has " + std::to_string(current_->arraySize()) + " elements");
    }
    if (frames_.empty()) refuse(callText(operation, name, false) + " called with no open " + kindName(kind));
    JSONValue* closed = current_;
    // From here on current_ is the parent, which the checks below need. If one of them throws, the
    // child has already been left.
    current_ = frames_.back().container;
    index_ = frames_.back().resumeIndex;
    frames_.pop_back();
    if (current_->getType() == JSONValue::Object) {
        if (!name)
            refuse(callText(operation, name, false) +
                   " current container is an object, so members must be named");
        if (closed->getType() != kind) {
            refuse(callText(operation, name, false) + (kind == JSONValue::Object
                                                           ? " current item is an array not an object"
                                                           : " current item is an object not an array"));
        }
        // Compares addresses, not contents: after start_object("a"), end_object("b") is refused
        // even if both members hold equal values.
        if (&current_->get(name) != closed)
            refuse(callText(operation, name, false) + " does not match current " + kindName(kind));
    } else if (name) {
        refuse(callText(operation, name, false) +
               " current container is an array, so cannot have named members");
    }
}

std::string JSONSerializationBase::pathOf(const char* name) const {
    std::string path;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const JSONValue* container = frames_[i].container;
        // The child entered from this container: the next frame's container or, for the last
        // frame, current_. For field "x" in element 1 of the root's member "items", the steps give
        // "items", "[1]" and ".x", so "items[1].x".
        const JSONValue* next = i + 1 < frames_.size() ? frames_[i + 1].container : current_;
        if (container->getType() == JSONValue::Object) {
            std::string key = "<invalid>";
            for (auto it = container->objectBegin(); it != container->objectEnd(); ++it) {
                // A frame does not store the member name, so it is recovered by finding the member
                // at the child's address.
                if (&it->second == next) {
                    key = it->first;
                    break;
                }
            }
            path += (path.empty() ? "" : ".") + key;
        } else if (container->getType() == JSONValue::Array && container != &root_) {
            path += "[" + std::to_string(frames_[i].resumeIndex - 1) + "]";
        }
    }
    // nextSaved has already moved on, so the element just compared is one back: after reading the
    // first, index_ is 1 and the path shows [0].
    if (current_->getType() == JSONValue::Array) path += "[" + std::to_string(index_ - 1) + "]";
    if (name) path += (path.empty() ? "" : ".") + std::string(name);
    return path;
}

void JSONSerializationBase::reportDifference(const char* name, const std::string& expected,
                                             const std::string& found) {
    // Cleared even when no callback is there to receive the message.
    consistent_ = false;
    reportMessage((pathOf(name) + " is inconsistent: Expected " + expected + ", found " + found).c_str());
}

}  // namespace cp
