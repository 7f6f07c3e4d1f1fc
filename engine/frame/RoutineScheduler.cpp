/*
 * Drives coroutine routines and calls scheduled by name, both advanced once per frame by tick().
 * start() runs a routine to its first suspension at once; each wait then goes through
 * suspendTask(), which records on the task what to wait for, and tick() resumes the task when
 * ready() agrees. Routines end in finish(), or in clear() for all of them together, and a task
 * with a null top is dead and only awaits removal. Scheduled calls sit in calls_, are marked when
 * consumed or cancelled, and are erased at the end of tick().
 */
#include "engine/frame/RoutineScheduler.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/frame/Engine.h"
#include "engine/frame/Lifecycle.h"
#include "engine/object/Behaviour.h"
#include "engine/object/GameObject.h"
#include "engine/reflect/TypeRegistry.h"

namespace engine {

namespace detail {

// Only sets a flag: the coroutine is still executing here, so resume() destroys it after control
// has come back.
void RoutinePromiseBase::onTopFinished() noexcept {
    if (task) task->finished = true;
}

void suspendTask(RoutineTask* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds,
                 std::function<bool()> until) {
    if (!task) return;  // a routine awaited outside the scheduler: it will never resume
    const TimeState& t = Engine::current().time();
    // The leaf is the innermost suspended coroutine. Resuming continues there, not at the top
    // routine that awaits it.
    task->leaf = leaf;
    task->wait = kind;
    task->suspendedFrame = t.frameCount;
    task->until = std::move(until);
    // Deadlines are absolute: a 2.5 second wait begun at game time 10 is over at 12.5.
    if (kind == WaitKind::GameSeconds) task->wakeAt = t.time + seconds;
    if (kind == WaitKind::RealSeconds) task->wakeAt = t.unscaledTime + seconds;
}

}  // namespace detail

bool RoutineHandle::isRunning() const {
    auto t = task_.lock();
    return t && !t->finished && !t->stopRequested && t->top;
}

void RoutineHandle::stop() const {
    // A handle may outlive its engine, hence tryCurrent() before current().
    if (auto t = task_.lock(); t && Engine::tryCurrent()) Engine::current().routines().stop(t);
}

RoutineScheduler::~RoutineScheduler() { clear(); }

RoutineHandle RoutineScheduler::start(Behaviour* owner, std::coroutine_handle<> top,
                                      detail::RoutinePromiseBase* promise) {
    auto task = std::make_shared<detail::RoutineTask>();
    task->owner = owner;
    task->owned = owner != nullptr;
    task->top = top;
    task->leaf = top;
    task->topPromise = promise;
    // The promise holds a raw pointer, so the task must outlive the coroutine frame. tasks_ owns
    // the task, and tick() erases it only once top is null.
    promise->task = task.get();
    // Listed before its first run, so code inside the routine already finds it through
    // runningCount() or stopOwnedBy().
    tasks_.push_back(task);
    resume(task);
    return RoutineHandle(task);
}

void RoutineScheduler::resume(const std::shared_ptr<detail::RoutineTask>& task) {
    // The old wait is cleared before resuming because the routine records its next wait during
    // resume(); clearing afterwards would wipe that.
    task->wait = detail::WaitKind::None;
    task->until = nullptr;
    task->running = true;
    task->leaf.resume();
    task->running = false;
    if (task->finished || task->stopRequested) finish(*task);
}

void RoutineScheduler::finish(detail::RoutineTask& task) {
    if (!task.top) return;
    // Reported before destroy(), since the exception lives in the promise inside the coroutine
    // frame. A routine that was stopped early reports nothing here.
    if (task.finished && task.topPromise && task.topPromise->exception) {
        reportCallbackError(task.owner.get(), "routine", task.topPromise->exception);
    }
    // top is emptied first, so a stop() issued by a destructor in the dying frame finds no top and
    // returns.
    auto top = std::exchange(task.top, {});
    task.finished = true;
    task.until = nullptr;
    top.destroy();  // destroys the whole chain: inner routines are owned by the frames awaiting them
}

void RoutineScheduler::stop(const std::shared_ptr<detail::RoutineTask>& task) {
    if (!task || !task->top) return;
    // Set even while the routine is running, so isRunning() and runningCount() stop counting it at
    // once. Destroying a coroutine that is executing is undefined behaviour, hence the delay.
    task->stopRequested = true;
    if (!task->running) finish(*task);  // a running one is finished when it next suspends
}

void RoutineScheduler::stopOwnedBy(const Behaviour& owner) {
    for (auto& task : tasks_) {
        if (task && task->top && task->owned && task->owner.get() == &owner) stop(task);
    }
}

int RoutineScheduler::runningCount(const Behaviour* owner) const {
    int n = 0;
    for (const auto& task : tasks_) {
        if (task && task->top && !task->stopRequested && (!owner || task->owner.get() == owner)) ++n;
    }
    return n;
}

bool RoutineScheduler::ready(detail::RoutineTask& task) const {
    const TimeState& t = Engine::current().time();
    switch (task.wait) {
        case detail::WaitKind::None: return true;
        // Suspended in frame 10, it is ready from frame 11 on.
        case detail::WaitKind::NextFrame: return t.frameCount > task.suspendedFrame;
        case detail::WaitKind::GameSeconds: return t.time >= task.wakeAt;
        case detail::WaitKind::RealSeconds: return t.unscaledTime >= task.wakeAt;
        case detail::WaitKind::Until: return !task.until || task.until();
    }
    return true;
}

void RoutineScheduler::tick() {
    // The count is fixed up front: routines started during the loop have already run to their
    // first wait and are first checked next frame. Indexing is used because such a start can
    // reallocate tasks_.
    const size_t count = tasks_.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<detail::RoutineTask> task = tasks_[i];
        if (!task || !task->top) continue;
        if (task->owned && !task->owner) {  // owner destroyed
            finish(*task);
            continue;
        }
        bool due = false;
        try {
            due = ready(*task);
        } catch (...) {
            reportCallbackError(task->owner.get(), "routine condition", std::current_exception());
            // A condition that throws ends its routine; otherwise it would be evaluated again
            // every frame.
            task->stopRequested = true;
            finish(*task);
            continue;
        }
        if (due) resume(task);
    }
    // Dead tasks are erased only after the loop, which keeps its indices valid.
    std::erase_if(tasks_, [](const auto& t) { return !t || !t->top; });

    // Scheduled calls: every call due by now, earliest first. A repeating call runs at most once a frame.
    const double now = Engine::current().time().time;
    std::vector<size_t> due;
    for (size_t i = 0; i < calls_.size(); ++i) {
        if (!calls_[i].cancelled && calls_[i].owner && calls_[i].due <= now) due.push_back(i);
    }
    // The sort is stable, so calls due at the same time run in the order they were scheduled.
    std::stable_sort(due.begin(), due.end(), [&](size_t a, size_t b) { return calls_[a].due < calls_[b].due; });
    std::vector<ScheduledCall> running;
    for (size_t i : due) {
        ScheduledCall& call = calls_[i];
        // Copies are run, not the entries, because a call may schedule another and reallocate
        // calls_.
        running.push_back(call);
        if (call.repeat > 0) {
            // Missed repeats are skipped, not caught up. With due 1.0 and repeat 0.5, now 1.2
            // gives 1.5 and keeps the rhythm, while now 3.0 gives 3.5.
            call.due = std::max(call.due + call.repeat, now);
            if (call.due <= now) call.due = now + call.repeat;
        } else {
            // Consumed before it runs, so isScheduled() is already false inside the call.
            // userCancelled stays separate to tell this from a request to cancel.
            call.cancelled = true;
        }
    }
    for (auto& call : running) {
        // An earlier call in this pass may have destroyed the owner.
        Behaviour* owner = call.owner.get();
        if (!owner) continue;
        // A call cancelled by an earlier call in this pass does not run.
        auto it = std::find_if(calls_.begin(), calls_.end(), [&](const ScheduledCall& c) { return c.id == call.id; });
        if (it == calls_.end() || it->userCancelled) continue;
        try {
            call.op->call(*owner, call.arg);
        } catch (...) {
            reportCallbackError(owner, call.name.c_str(), std::current_exception());
        }
    }
    std::erase_if(calls_, [](const ScheduledCall& c) { return c.cancelled || !c.owner; });
}

void RoutineScheduler::schedule(Behaviour& owner, const OperationInfo& op, std::string name, double due, float repeat,
                                Arg arg) {
    // op is kept as a pointer and must outlive the call. due is absolute game time, and the unique
    // id lets tick() find the entry again after calls_ has changed.
    calls_.push_back({Ref<Behaviour>(&owner), &op, std::move(name), due, repeat, std::move(arg), nextCallId_++});
}

void RoutineScheduler::cancel(const Behaviour& owner, std::string_view name) {
    for (auto& c : calls_) {
        // Only marks the entry; erasing here would break the indices and lookups of a tick() in
        // progress.
        if (c.owner.get() == &owner && (name.empty() || c.name == name)) c.cancelled = c.userCancelled = true;
    }
}

bool RoutineScheduler::isScheduled(const Behaviour& owner, std::string_view name) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const ScheduledCall& c) {
        return !c.cancelled && c.owner.get() == &owner && (name.empty() || c.name == name);
    });
}

void RoutineScheduler::clear() {
    for (auto& task : tasks_) {
        if (task && task->top) {
            task->stopRequested = true;
            auto top = std::exchange(task->top, {});
            top.destroy();
        }
    }
    tasks_.clear();
    calls_.clear();
}

}  // namespace engine
