#pragma once

#include <expected>
#include <functional>
#include <mutex>
#include <type_traits>

namespace revodivi::core {

/// The field's lock became unusable because an earlier holder failed while
/// holding it; the value may be half-changed and is no longer trusted.
struct LockUnusable {};

/// A value under its own lock. A holder that throws leaves the lock unusable
/// for everybody after it, instead of leaving a half-changed value behind.
template <typename T> class Guarded {
public:
    explicit Guarded(T initial = T{})
        : m_value(std::move(initial)) {}

    template <typename F>
    auto with(F&& access) -> std::expected<std::invoke_result_t<F, T&>, LockUnusable> {
        std::lock_guard lock(m_mutex);
        if (m_unusable)
            return std::unexpected(LockUnusable{});
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
                std::invoke(std::forward<F>(access), m_value);
                return {};
            } else {
                return std::invoke(std::forward<F>(access), m_value);
            }
        } catch (...) {
            m_unusable = true;
            throw;
        }
    }

    /// The value, or nothing when the lock is unusable.
    [[nodiscard]] std::expected<T, LockUnusable> load() {
        return with([](T& value) { return value; });
    }

    [[nodiscard]] bool store(T value) {
        return with([&](T& current) { current = std::move(value); }).has_value();
    }

    /// Marks the lock unusable as a failed holder would.
    void markUnusable() {
        std::lock_guard lock(m_mutex);
        m_unusable = true;
    }

private:
    std::mutex m_mutex;
    T m_value;
    bool m_unusable = false;
};

} // namespace revodivi::core
