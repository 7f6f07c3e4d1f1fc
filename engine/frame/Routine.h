#pragma once
// Timed routines: C++20 coroutines owned by a behaviour and resumed by the frame on game time.
//
//   Routine<> Blink() {
//       co_await WaitForSeconds(0.5f);     // game time: slowed by the time scale, stalled at 0
//       co_await NextFrame();
//       co_await WaitUntil([this] { return ready; });
//       int n = co_await CountDown();       // another routine, run inline, with its result
//   }
//   startRoutine(Blink());
//
// A routine started on a behaviour runs at once up to its first wait. It stops when its object is
// deactivated or destroyed, or on request; disabling only the behaviour leaves it running.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/object/Ref.h"

namespace engine {

class Behaviour;

namespace detail {

struct RoutineTask;

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, Until };

struct RoutinePromiseBase {
    RoutineTask* task = nullptr;           // the chain this coroutine runs in (set when started)
    std::coroutine_handle<> continuation;  // the routine awaiting this one inline
    std::exception_ptr exception;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto& p = h.promise();
            if (p.continuation) return p.continuation;
            p.onTopFinished();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }
    void onTopFinished() noexcept;
};

// Suspends the running chain with a wait; the scheduler resumes its innermost coroutine.
void suspendTask(RoutineTask* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                 std::function<bool()> until);

template <class P>
RoutineTask* taskOf(std::coroutine_handle<P> h) {
    return h.promise().task;
}

}  // namespace detail

template <class T = void>
class Routine;

namespace detail {
template <class T>
struct RoutinePromise : RoutinePromiseBase {
    std::optional<T> value;
    Routine<T> get_return_object() noexcept;
    template <class U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
};
template <>
struct RoutinePromise<void> : RoutinePromiseBase {
    Routine<void> get_return_object() noexcept;
    void return_void() noexcept {}
};
}  // namespace detail

template <class T>
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    [[nodiscard]] bool valid() const noexcept { return static_cast<bool>(handle_); }
    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it inline inside the awaiting chain and yields its result.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            child.promise().task = detail::taskOf(parent);
            child.promise().continuation = parent;
            return child;
        }
        T await_resume() {
            auto& p = child.promise();
            if (p.exception) std::rethrow_exception(p.exception);
            if constexpr (!std::is_void_v<T>) return std::move(*p.value);
        }
    };
    Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }
    Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

private:
    Handle handle_;
};

namespace detail {
template <class T>
Routine<T> RoutinePromise<T>::get_return_object() noexcept {
    return Routine<T>(std::coroutine_handle<RoutinePromise<T>>::from_promise(*this));
}
inline Routine<void> RoutinePromise<void>::get_return_object() noexcept {
    return Routine<void>(std::coroutine_handle<RoutinePromise<void>>::from_promise(*this));
}

struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0;
    std::function<bool()> until;
    bool await_ready() const noexcept { return kind == WaitKind::Until && until && until(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) {
        suspendTask(taskOf(h), h, kind, seconds, std::move(until));
    }
    void await_resume() const noexcept {}
};
}  // namespace detail

// Waits this many seconds of game time (scaled; never resumes while the time scale is 0).
[[nodiscard]] inline detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {detail::WaitKind::GameSeconds, seconds, {}};
}
// Waits this many seconds of real (unscaled) time.
[[nodiscard]] inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {detail::WaitKind::RealSeconds, seconds, {}};
}
// Resumes in the next frame.
[[nodiscard]] inline detail::WaitAwaiter NextFrame() { return {detail::WaitKind::NextFrame, 0, {}}; }
// Resumes in the first frame in which the condition holds (checked once a frame; at once if it holds now).
[[nodiscard]] inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {detail::WaitKind::Until, 0, std::move(condition)};
}

// A started routine: lets its starter ask whether it ended, stop it, or wait for it in another routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineTask> task) : task_(std::move(task)) {}
    [[nodiscard]] bool isRunning() const;
    void stop() const;
    [[nodiscard]] detail::WaitAwaiter operator co_await() const {
        auto t = task_;
        return WaitUntil([t] { return RoutineHandle(t).isRunning() == false; });
    }
    [[nodiscard]] const std::weak_ptr<detail::RoutineTask>& task() const { return task_; }

private:
    std::weak_ptr<detail::RoutineTask> task_;
};

}  // namespace engine
