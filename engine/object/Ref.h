#pragma once
// Handles to scene objects and components that become empty when their target is destroyed.

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

// Shared by an object and every handle to it; the object owns the only strong reference, so a handle's weak
// reference expires exactly when the object is deleted.
struct ObjectLife {};

class DeadReferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

[[noreturn]] void throwDeadReference(const char* typeName);

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : ptr_(target) {
        if (target) life_ = target->lifeToken();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.get()), life_(other.lifeWeak()) {}

    // The target, or nullptr once it is destroyed (or when the handle was never set).
    [[nodiscard]] T* get() const noexcept { return life_.expired() ? nullptr : ptr_; }
    [[nodiscard]] explicit operator bool() const noexcept { return get() != nullptr; }

    // Using an empty handle is a clear error (an exception the engine reports), never undefined behaviour.
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }

    void reset() noexcept { *this = Ref(); }

    [[nodiscard]] const std::weak_ptr<ObjectLife>& lifeWeak() const noexcept { return life_; }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const T* b) noexcept { return a.get() == b; }

private:
    T* checked() const {
        T* p = get();
        if (!p) throwDeadReference(typeid(T).name());
        return p;
    }

    T* ptr_ = nullptr;
    std::weak_ptr<ObjectLife> life_;
};

}  // namespace engine
