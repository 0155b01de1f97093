// A first-in first-out pool of idle objects (effect instances, audio sources).
// It holds pointers only; whoever made the objects owns them. Backed by a ring
// that grows when full and never shrinks, so taking and returning objects in
// steady play does not allocate.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

template <typename T> class ObjectPoolQueue {
public:
    explicit ObjectPoolQueue(std::size_t capacity = 16) : _pool(capacity ? capacity : 1) {}

    int Count() const { return static_cast<int>(_count); }

    void Enqueue(T* _o) {
        if (_count == _pool.size()) Grow();
        _pool[(_head + _count) % _pool.size()] = _o;
        ++_count;
    }

    // The oldest idle object, or null when none is left.
    T* GetObject() {
        if (_count == 0) return nullptr;
        T* o = _pool[_head];
        _pool[_head] = nullptr;
        _head = (_head + 1) % _pool.size();
        --_count;
        return o;
    }

    // Takes out every object, oldest first, and hands each to `destroy`.
    template <typename Destroy> void DestroyAll(Destroy&& destroy) {
        while (_count > 0)
            destroy(GetObject());
    }

private:
    void Grow() {
        std::vector<T*> bigger(_pool.size() * 2);
        for (std::size_t i = 0; i < _count; ++i)
            bigger[i] = _pool[(_head + i) % _pool.size()];
        _pool = std::move(bigger);
        _head = 0;
    }

    std::vector<T*> _pool;
    std::size_t _head = 0;
    std::size_t _count = 0;
};
