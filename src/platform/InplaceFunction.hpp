// A move-only callable with fixed inline storage: callbacks held by blocks,
// sequences and tweens never touch the heap. A capture that does not fit is a
// compile error, not a silent allocation.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace gt {

// Holds a callable in an inline buffer and reaches it through two function pointers made for its
// type: one invokes it, the other moves or destroys it. The converting constructor sets both and
// Reset clears both, so null pointers mean empty and the buffer then holds no object. A move
// carries the callable over and leaves its source empty.
template <typename Signature, std::size_t Capacity = 48> class InplaceFunction;

template <typename R, typename... Args, std::size_t Capacity> class InplaceFunction<R(Args...), Capacity> {
public:
    InplaceFunction() = default;
    InplaceFunction(std::nullptr_t) {}

    // The constraint keeps this template from wrapping another InplaceFunction of the same type,
    // which a non-const lvalue would otherwise select over the deleted copy.
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InplaceFunction>>>
    InplaceFunction(F&& f) {
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= Capacity, "capture too large for InplaceFunction");
        static_assert(alignof(Fn) <= alignof(std::max_align_t));
        new (&_storage) Fn(std::forward<F>(f));
        _call = [](void* p, Args... a) -> R { return (*static_cast<Fn*>(p))(std::forward<Args>(a)...); };
        // The source object is destroyed in both cases: after being moved into dst, or on its own
        // when Reset passes a null dst.
        _manage = [](void* dst, void* src) {
            if (dst) new (dst) Fn(std::move(*static_cast<Fn*>(src)));
            static_cast<Fn*>(src)->~Fn();
        };
    }

    InplaceFunction(InplaceFunction&& o) noexcept { MoveFrom(o); }
    InplaceFunction& operator=(InplaceFunction&& o) noexcept {
        if (this != &o) {
            // The old callable must be destroyed before its storage is reused.
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    InplaceFunction(const InplaceFunction&) = delete;
    InplaceFunction& operator=(const InplaceFunction&) = delete;
    ~InplaceFunction() { Reset(); }

    explicit operator bool() const { return _call != nullptr; }

    // Needs a callable to be held: an empty one has a null _call.
    R operator()(Args... a) const {
        return _call(const_cast<void*>(static_cast<const void*>(&_storage)), std::forward<Args>(a)...);
    }

    void Reset() {
        if (_manage) _manage(nullptr, &_storage);
        _call = nullptr;
        _manage = nullptr;
    }

private:
    void MoveFrom(InplaceFunction& o) {
        if (o._manage) {
            o._manage(&_storage, &o._storage);
            _call = o._call;
            _manage = o._manage;
            o._call = nullptr;
            o._manage = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char _storage[Capacity];
    R (*_call)(void*, Args...) = nullptr;
    void (*_manage)(void* dst, void* src) = nullptr;
};

} // namespace gt
