// A worker thread that repeats one step while it runs: run, pause and stop
// from any other thread. It is made paused; running it switches its source
// on and pausing switches it off. Derived classes give the step and must
// call killThread() in their own destructor, before their members go.
#pragma once

#include <condition_variable>
#include <mutex>

#include <pthread.h>
#include <sys/types.h>

class ImageSource;

// Thread priorities: below normal is what the capture thread uses.
enum PumpPriority { pumpPriorityLowest = -2, pumpPriorityBelowNormal = -1, pumpPriorityNormal = 0 };

class Pump {
public:
    Pump();
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;
    virtual ~Pump();

    // Creates the thread, paused. False if it cannot be created.
    bool startThread();
    void run();
    // Returns at once; a step in progress finishes (wakeStep() releases
    // one that waits), no new one starts.
    void pause();
    // Stops and joins the thread; wakeStep() releases a step that waits.
    void killThread();

    bool isRunning() const;
    // True from the moment killThread() begins.
    bool isStopping() const;
    // Waits up to timeoutMs until the pump is paused and no step is in
    // progress. False on time-out.
    bool waitUntilIdle(int timeoutMs) const;

    // One of PumpPriority; applies now and to a thread started later.
    // False if the system refuses it.
    bool setThreadPriority(int priority);
    // The kernel's id of the pump thread (0 before it starts).
    pid_t threadId() const;

    // The source switched on by run() and off by pause() (nullptr: none).
    void setSwitchedSource(ImageSource* source);

protected:
    // One iteration of the thread's work.
    virtual void step() = 0;
    // Releases a step that is waiting, so that the thread can be stopped.
    virtual void wakeStep() {}

private:
    static void* threadEntry(void* self);
    void threadMain();
    bool applyPriority(pid_t tid, int priority);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    pthread_t thread_{};
    bool started_ = false;
    bool joined_ = false;
    bool running_ = false;
    bool stopping_ = false;
    bool inStep_ = false;
    int priority_ = pumpPriorityNormal;
    pid_t tid_ = 0;
    ImageSource* source_ = nullptr;
};
