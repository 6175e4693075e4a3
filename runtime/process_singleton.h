// Process singleton pointers: reference-counted objects of a fixed size that
// exist once per process, shared by name among every copy of this code loaded
// into the process. The object table comes from the singleton registry
// library velk_singleton_registry.so when it is found, otherwise from this
// process's private table, found by every copy through a per-user
// shared-memory process directory.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace ProcessSingleton {

// The longest name an object can have.
inline constexpr size_t kMaxNameLength = 23;

class SingletonRegistryLibrary;

// What a construct operation throws to end the process (a configuration it
// cannot accept, once it has said why): the process exits with `status` only
// after acquire has given its locks back, since the exit leaves the process
// directory under the same locks.
struct EndProcess {
    int status;
};

class PointerBase {
public:
    // Loads the registry library unless GLINTRUN_USE_SINGLETON_REGISTRY is set
    // to a value parseBool does not read as true.
    PointerBase();
    virtual ~PointerBase();
    PointerBase(const PointerBase&) = delete;
    PointerBase& operator=(const PointerBase&) = delete;

    // Finds or creates the object `name` of `size` bytes and adds a reference.
    // A name longer than kMaxNameLength throws std::invalid_argument; a size
    // that differs from the present object's, a full table, or a construct
    // operation that throws EndProcess, ends the process.
    void acquire(const char* name, size_t size);
    // Drops this pointer's reference; the last one destroys the object.
    void release(const char* name, size_t size);

    void* address() const { return object_; }
    bool usesRegistryLibrary() const { return library_ != nullptr; }

protected:
    virtual void construct(void* where) = 0;
    virtual void destruct(void* where) = 0;

private:
    void acquireLocked(const char* name, size_t size);

    void* object_ = nullptr;
    SingletonRegistryLibrary* library_ = nullptr;
};

// Used as a function-local static: acquired with its name on construction,
// released at exit.
template <class T>
class Pointer : public PointerBase {
public:
    explicit Pointer(const char* name) : name_(name) { acquire(name_.c_str(), sizeof(T)); }
    ~Pointer() override {
        if (address()) release(name_.c_str(), sizeof(T));
    }

    T* get() const { return static_cast<T*>(address()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

protected:
    void construct(void* where) override { new (where) T(); }
    void destruct(void* where) override { static_cast<T*>(where)->~T(); }

private:
    std::string name_;
};

}  // namespace ProcessSingleton
