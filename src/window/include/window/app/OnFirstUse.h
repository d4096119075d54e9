#pragma once
#include <functional>
#include <memory>
#include <utility>

namespace kestrin::window {

/// A window the program seldom shows: made by `make` the first time it is asked for, so that
/// a start that never shows it does not build it.
template <typename T>
class OnFirstUse {
public:
    explicit OnFirstUse(std::function<std::unique_ptr<T>()> make) : m_make(std::move(make)) {}

    T& get()
    {
        if (!m_made)
            m_made = m_make();
        return *m_made;
    }
    T& operator*() { return get(); }
    T* operator->() { return &get(); }
    /// Whether it has been made; asking this does not make it.
    bool made() const { return m_made != nullptr; }

private:
    std::function<std::unique_ptr<T>()> m_make;
    std::unique_ptr<T> m_made;
};

}  // namespace kestrin::window
