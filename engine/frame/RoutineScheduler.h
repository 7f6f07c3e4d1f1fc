#pragma once
// Runs the timed routines and the scheduled calls by name that are due, once a frame.

#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/frame/Routine.h"
#include "engine/reflect/Arg.h"

namespace engine {

class Behaviour;
struct OperationInfo;

namespace detail {
struct RoutineTask {
    Ref<Behaviour> owner;
    bool owned = false;
    std::coroutine_handle<> top;
    RoutinePromiseBase* topPromise = nullptr;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    double wakeAt = 0;
    int suspendedFrame = 0;
    std::function<bool()> until;
    bool running = false;
    bool finished = false;
    bool stopRequested = false;
};
}  // namespace detail

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    RoutineHandle start(Behaviour* owner, std::coroutine_handle<> top, detail::RoutinePromiseBase* promise);
    void stop(const std::shared_ptr<detail::RoutineTask>& task);
    void stopOwnedBy(const Behaviour& owner);
    [[nodiscard]] int runningCount(const Behaviour* owner = nullptr) const;

    void schedule(Behaviour& owner, const OperationInfo& op, std::string name, double due, float repeat, Arg arg);
    void cancel(const Behaviour& owner, std::string_view name);  // empty name: all of its calls
    [[nodiscard]] bool isScheduled(const Behaviour& owner, std::string_view name) const;

    // The frame's pass: resumes routines whose wait is over, then runs the scheduled calls that are due.
    void tick();
    void clear();

private:
    struct ScheduledCall {
        Ref<Behaviour> owner;
        const OperationInfo* op;
        std::string name;
        double due;
        float repeat;  // <= 0: once
        Arg arg;
        uint64_t id = 0;
        bool cancelled = false;      // consumed or cancelled: removed after the pass
        bool userCancelled = false;  // cancelled by request: must not run even if already picked
    };

    void resume(const std::shared_ptr<detail::RoutineTask>& task);
    void finish(detail::RoutineTask& task);
    [[nodiscard]] bool ready(detail::RoutineTask& task) const;

    std::vector<std::shared_ptr<detail::RoutineTask>> tasks_;
    std::vector<ScheduledCall> calls_;
    uint64_t nextCallId_ = 1;
};

}  // namespace engine
