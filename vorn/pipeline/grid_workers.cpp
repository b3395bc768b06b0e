#include "grid_workers.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// About a millisecond of busy waiting before the caller sleeps.
constexpr int joinSpins = 20000;
// How long an idle worker watches for the next job before it sleeps, about
// two milliseconds: waking a sleeping thread takes tens of microseconds, a
// large part of a frame, while frames follow one another closely.
constexpr int idleSpins = 40000;

class WorkerPool {
public:
    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            ++generation;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }

    void run(int parts, const std::function<void(int, int)>& job)
    {
        if (getpid() != owner) {
            // A forked child has none of the parent's threads: run every part here.
            for (int part = 0; part < parts; ++part)
                job(part, parts);
            return;
        }
        while (static_cast<int>(threads.size()) < parts - 1) {
            const int part = static_cast<int>(threads.size()) + 1;
            threads.emplace_back([this, part] { workerLoop(part); });
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            current = &job;
            currentParts = parts;
            pending = parts - 1;
            ++generation;
        }
        wake.notify_all();
        job(0, parts);
        // The other parts usually end within a few microseconds of this
        // one, sooner than a sleeping thread is woken: wait busily first.
        for (int spin = 0; spin < joinSpins && pending.load(std::memory_order_acquire) != 0; ++spin)
            cpuRelax();
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return pending.load(std::memory_order_relaxed) == 0; });
        current = nullptr;
    }

private:
    void workerLoop(int part)
    {
        unsigned long seen = 0;
        for (;;) {
            const std::function<void(int, int)>* job;
            int parts;
            for (int spin = 0; spin < idleSpins && generation.load(std::memory_order_acquire) == seen;
                 ++spin)
                cpuRelax();
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [&] { return generation.load(std::memory_order_relaxed) != seen; });
                seen = generation.load(std::memory_order_relaxed);
                if (stopping)
                    return;
                job = current;
                parts = currentParts;
            }
            if (part >= parts)
                continue;  // this round needs fewer threads
            (*job)(part, parts);
            std::lock_guard<std::mutex> lock(mutex);
            if (pending.fetch_sub(1, std::memory_order_release) == 1)
                finished.notify_one();
        }
    }

    const pid_t owner = getpid();
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    const std::function<void(int, int)>* current = nullptr;
    int currentParts = 0;
    std::atomic<int> pending{0};
    // Changed under the mutex; read without it by spinning workers.
    std::atomic<unsigned long> generation{0};
    bool stopping = false;
};

WorkerPool& pool()
{
    static WorkerPool instance;
    return instance;
}

}  // namespace

void runInParts(int parts, const std::function<void(int, int)>& job)
{
    if (parts <= 1) {
        job(0, 1);
        return;
    }
    pool().run(parts, job);
}
