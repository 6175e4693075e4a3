// Owned callables of the register objects, held in place: installing one
// never allocates. bindMember binds a member function to its object, with an
// optional fixed argument passed after the register value.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ns_uvo_dmac {

template <typename Signature>
class RegisterCallback;

template <typename Result, typename Argument>
class RegisterCallback<Result(Argument)> {
public:
    // Room for an object pointer and a bound value, with space to spare.
    static constexpr std::size_t kCapacity = 3 * sizeof(void*);

    RegisterCallback() = default;

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, RegisterCallback>>>
    RegisterCallback(F callable) {  // NOLINT(google-explicit-constructor): a callable is a callback
        static_assert(std::is_invocable_r_v<Result, const F&, Argument>,
                      "the callable has the wrong signature");
        static_assert(sizeof(F) <= kCapacity && alignof(F) <= alignof(std::max_align_t),
                      "the callable does not fit in a register callback");
        static_assert(std::is_trivially_copyable_v<F>,
                      "a register callback holds trivially copyable callables");
        ::new (static_cast<void*>(storage_)) F(callable);
        invoke_ = [](const void* stored, Argument argument) -> Result {
            return (*static_cast<const F*>(stored))(argument);
        };
    }

    explicit operator bool() const { return invoke_ != nullptr; }
    Result operator()(Argument argument) const { return invoke_(storage_, argument); }

private:
    alignas(std::max_align_t) unsigned char storage_[kCapacity] = {};
    Result (*invoke_)(const void*, Argument) = nullptr;
};

// bindMember<&Channel::onCmdWrite>(channel) calls channel->onCmdWrite(value);
// bindMember<&SecCtrl::onCtrlWrite>(secCtrl, true) calls secCtrl->onCtrlWrite(value, true).
template <auto Member, typename Object, typename... Bound>
auto bindMember(Object* object, Bound... bound) {
    static_assert(sizeof...(Bound) <= 1, "at most one value is bound");
    return [object, bound...](auto value) { return (object->*Member)(value, bound...); };
}

}  // namespace ns_uvo_dmac
