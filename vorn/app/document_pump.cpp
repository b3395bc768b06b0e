/*
 * Adds to FramePump a notification after each handed-over frame. The call is guarded by
 * notifyMutex_, so setNotify waits out a call that is running.
 */
#include "document_pump.h"

#include <utility>

DocumentPump::DocumentPump(ImageSequence& sequence)
    : FramePump(sequence, false), sequence_(sequence)
{
}

DocumentPump::~DocumentPump()
{
    // The thread calls step() of this class: stop it before this part goes.
    killThread();
}

void DocumentPump::setNotify(std::function<void()> notify)
{
    std::lock_guard<std::mutex> lock(notifyMutex_);
    notify_ = std::move(notify);
}

void DocumentPump::step()
{
    const std::int64_t before = framesHandedOver();
    FramePump::step();
    // With no new frame, or a stop under way, there is nothing to report.
    if (framesHandedOver() == before || isStopping())
        return;
    std::lock_guard<std::mutex> lock(notifyMutex_);
    if (notify_)
        notify_();
}

void DocumentPump::wakeStep()
{
    // FramePump::step skips an empty image pushed to the sequence, so a pause only unblocks pop.
    if (isStopping())
        FramePump::wakeStep();
    else
        sequence_.push(Image());
}
