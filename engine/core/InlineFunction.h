#pragma once
// A parameterless callable kept in fixed inline storage: making, copying and calling one never
// allocates. A lambda whose captures do not fit (more than CAPACITY bytes) is a compile error,
// so a callback can never fall back to the heap behind the caller's back.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Engine {

template <size_t CAPACITY = 48>
class InlineFunction {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFunction>>>
    InlineFunction(F&& f) {  // NOLINT: implicit, so lambdas pass straight in
        Assign(std::forward<F>(f));
    }
    InlineFunction(const InlineFunction& o) { CopyFrom(o); }
    InlineFunction(InlineFunction&& o) noexcept { MoveFrom(o); }
    InlineFunction& operator=(const InlineFunction& o) {
        if (this != &o) {
            Reset();
            CopyFrom(o);
        }
        return *this;
    }
    InlineFunction& operator=(InlineFunction&& o) noexcept {
        if (this != &o) {
            Reset();
            MoveFrom(o);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }
    ~InlineFunction() { Reset(); }

    explicit operator bool() const { return m_ops != nullptr; }
    void operator()() const {
        if (m_ops) m_ops->call(const_cast<void*>(static_cast<const void*>(m_storage)));
    }
    void Reset() {
        if (m_ops && m_ops->destroy) m_ops->destroy(m_storage);
        m_ops = nullptr;
    }

private:
    struct Ops {
        void (*call)(void*);
        void (*copy)(void* dst, const void* src);  // placement copy
        void (*move)(void* dst, void* src);        // placement move, source destroyed
        void (*destroy)(void*);                    // null when trivially destructible
    };

    template <class F>
    void Assign(F&& f) {
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= CAPACITY,
                      "callback captures too much; capture a pointer or a handle instead");
        static_assert(alignof(Fn) <= alignof(std::max_align_t), "over-aligned callback capture");
        static_assert(std::is_copy_constructible_v<Fn>, "callbacks must be copyable");
        static constexpr Ops OPS{
            [](void* p) { (*static_cast<Fn*>(p))(); },
            [](void* d, const void* s) { new (d) Fn(*static_cast<const Fn*>(s)); },
            [](void* d, void* s) {
                new (d) Fn(std::move(*static_cast<Fn*>(s)));
                static_cast<Fn*>(s)->~Fn();
            },
            std::is_trivially_destructible_v<Fn> ? nullptr
                                                 : +[](void* p) { static_cast<Fn*>(p)->~Fn(); },
        };
        new (m_storage) Fn(std::forward<F>(f));
        m_ops = &OPS;
    }
    void CopyFrom(const InlineFunction& o) {
        if (!o.m_ops) return;
        o.m_ops->copy(m_storage, o.m_storage);
        m_ops = o.m_ops;
    }
    void MoveFrom(InlineFunction& o) {
        if (!o.m_ops) return;
        o.m_ops->move(m_storage, o.m_storage);
        m_ops = o.m_ops;
        o.m_ops = nullptr;
    }

    alignas(std::max_align_t) unsigned char m_storage[CAPACITY];
    const Ops* m_ops = nullptr;
};

}  // namespace Engine
