/*
 * Makes the factories in the constructor, keeps each one or the text of its failure under the type
 * name, and then answers lookups from these two lists. A type absent from the table enters neither
 * list, so it has no factory and an empty failure text.
 */
#include "platform/types/child_factories.h"

#include <exception>
#include <new>

namespace ZRK_TQB2_Tessel_Z44_UVO_NMS {

ChildFactories::ChildFactories(const ComponentTypeTable& types, const char* const* order, size_t count) {
    try {
        for (size_t i = 0; i < count; ++i) {
            const ComponentTypeRow* type = types.find(order[i]);
            if (!type) continue;
            try {
                factories_.emplace_back(type->typeName, type->makeFactory());
            } catch (const std::bad_alloc&) {
                // Running out of memory ends the whole construction instead of being recorded
                // against one type.
                throw;
            } catch (const std::exception& error) {
                failures_.emplace_back(type->typeName, error.what());
            }
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the factories
        // made so far are released here.
        releaseAll();
        throw;
    }
}

ChildFactories::~ChildFactories() {
    releaseAll();
}

void ChildFactories::releaseAll() {
    for (auto& entry : factories_) entry.second->release();
    factories_.clear();
}

loom::ComponentFactory* ChildFactories::find(std::string_view typeName) const {
    for (const auto& [name, factory] : factories_) {
        if (typeName == name) return factory;
    }
    return nullptr;
}

std::string ChildFactories::failure(std::string_view typeName) const {
    for (const auto& [name, reason] : failures_) {
        if (typeName == name) return reason;
    }
    return std::string();
}

}  // namespace ZRK_TQB2_Tessel_Z44_UVO_NMS
