/*
 * Runs one pthread that calls step() over and over while running_ is set and otherwise sleeps on
 * changed_. run() and pause() flip running_ under mutex_ and switch the source's capture after
 * releasing it. killThread() sets stopping_, pauses, wakes a waiting step through wakeStep() and
 * joins at most once. inStep_ marks a step in progress so that waitUntilIdle() can wait for it to
 * finish. The priority is stored and applied at once if the thread's kernel id is known, or by the
 * thread itself when it starts.
 */
#include "pump.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "image_source.h"

namespace {
// Each step below normal adds this much niceness to the thread.
constexpr int niceStep = 5;
}  // namespace

Pump::Pump() = default;

Pump::~Pump() { killThread(); }

bool Pump::startThread()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Refuses a second thread, and any thread once killThread() has begun.
    if (started_ || stopping_)
        return false;
    started_ = pthread_create(&thread_, nullptr, &Pump::threadEntry, this) == 0;
    return started_;
}

void Pump::run()
{
    ImageSource* source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_ || stopping_)
            return;
        running_ = true;
        source = source_;
    }
    // The source is switched through the pointer copied under the lock, so mutex_ is not held
    // while the source notifies its listener.
    if (source)
        source->setCapture(true);
    // Wakes threadMain, which sleeps until running_ or stopping_ is set.
    changed_.notify_all();
}

void Pump::pause()
{
    ImageSource* source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_)
            return;
        running_ = false;
        source = source_;
    }
    if (source)
        source->setCapture(false);
    changed_.notify_all();
    // A step waiting for a frame from a source now off ends promptly.
    wakeStep();
}

void Pump::killThread()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    pause();
    changed_.notify_all();
    // pause() returns early when the pump is already paused, so the wake is repeated here.
    wakeStep();  // also when the pump was paused already
    bool join;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Joins only a created, not yet joined thread, and never from the pump thread itself;
        // joined_ turns a second call, such as the one from ~Pump, into a no-op.
        join = started_ && !joined_ && !pthread_equal(thread_, pthread_self());
        joined_ = joined_ || join;
    }
    if (join)
        pthread_join(thread_, nullptr);
}

bool Pump::isRunning() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

bool Pump::isStopping() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

bool Pump::waitUntilIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate's last value, so a time-out while a step is still in progress
    // gives false.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return !running_ && !inStep_; });
}

bool Pump::setThreadPriority(int priority)
{
    pid_t tid;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        priority_ = priority;
        tid = tid_;
    }
    // A tid of 0 means the thread has not started; threadMain applies priority_ then, so the call
    // counts as a success.
    return tid == 0 || applyPriority(tid, priority);
}

pid_t Pump::threadId() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return tid_;
}

void Pump::setSwitchedSource(ImageSource* source)
{
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = source;
}

bool Pump::applyPriority(pid_t tid, int priority)
{
    // Linux keeps a niceness per thread; lowering it needs no privilege.
    errno = 0;
    // getpriority can legitimately return -1, so only errno tells a failure apart.
    const int processNice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return false;
    // With a process niceness of 0, below normal (-1) gives 0 - (-1 * 5) = 5 and lowest (-2) gives
    // 10.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), processNice - priority * niceStep) == 0;
}

void* Pump::threadEntry(void* self)
{
    static_cast<Pump*>(self)->threadMain();
    return nullptr;
}

void Pump::threadMain()
{
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    int priority;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tid_ = tid;
        priority = priority_;
    }
    if (priority != pumpPriorityNormal)
        applyPriority(tid, priority);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // stopping_ is checked first after the wait, so a stop wins over running.
        changed_.wait(lock, [this] { return running_ || stopping_; });
        if (stopping_)
            break;
        inStep_ = true;
        // The lock is released during step() so that run, pause and killThread are not blocked by
        // it.
        lock.unlock();
        step();
        lock.lock();
        inStep_ = false;
        // Wakes waitUntilIdle now that inStep_ is false.
        changed_.notify_all();
    }
}
