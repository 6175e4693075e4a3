// How checkpointable state is described: one sequence of calls on a
// serializer saves the state, restores it or compares it with a saved state.
#pragma once

#include <cstdint>
#include <string>

namespace cp {

enum Operation : int32_t {
    SAVE = 0,     // values are taken from the caller's variables and stored
    RESTORE = 1,  // stored values are written into the caller's variables
    COMPARE = 2,  // both are compared; differences are reported, nothing is written
};

// Names are zero-terminated; null means no name. Members of an array have no
// name, members of an object must have one. Values are passed by pointer:
// save and compare read them, restore writes them. Every failure is thrown.
class SerializationInterface {
public:
    class Callback {
    public:
        virtual void reportMessage(const char* text) = 0;
        virtual ~Callback() = default;
    };

    virtual void reportMessage(const char* text) = 0;
    virtual void field(const char* name, uint8_t* value) = 0;
    virtual void field(const char* name, uint16_t* value) = 0;
    virtual void field(const char* name, uint32_t* value) = 0;
    virtual void field(const char* name, uint64_t* value) = 0;
    virtual void field(const char* name, int8_t* value) = 0;
    virtual void field(const char* name, int16_t* value) = 0;
    virtual void field(const char* name, int32_t* value) = 0;
    virtual void field(const char* name, int64_t* value) = 0;
    virtual void field(const char* name, double* value) = 0;
    virtual void field(const char* name, bool* value) = 0;
    virtual void field(const char* name, std::string* value) = 0;
    virtual void start_object(const char* name) = 0;
    virtual void end_object(const char* name) = 0;
    // On restore and compare, stores the stored array's element count in
    // `count` when it is not null; save ignores it.
    virtual void start_array(const char* name, uint64_t* count) = 0;
    virtual void end_array(const char* name) = 0;
    // True for save and compare, false for restore.
    virtual bool isSaving() = 0;
    virtual ~SerializationInterface() = default;
};

class Serializable {
public:
    virtual ~Serializable() = default;
    virtual void serialize(const char* name, SerializationInterface* serializer) = 0;
};

}  // namespace cp
