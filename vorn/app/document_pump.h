// The desktop document's capture thread: the frame hand-off of FramePump,
// plus a notification to the user-interface thread after every frame it
// hands over. The notification runs on the capture thread; it must only
// queue an event. The newest frame is taken under the pump's lock
// (takeLatestFrame), so no image is read while the capture thread assigns it.
#pragma once

#include <functional>
#include <mutex>

#include "frame_pump.h"

class DocumentPump : public FramePump {
public:
    explicit DocumentPump(ImageSequence& sequence);
    ~DocumentPump() override;

    // Installs (or, with an empty function, removes) the notification.
    // Once this returns with an empty function, no notification is running
    // or will run, so whatever it referred to may go.
    void setNotify(std::function<void()> notify);

protected:
    void step() override;
    // Pausing must not end the hand-off for good: only a stop goes through
    // FramePump's wake-up; a pause just releases a thread waiting for a frame.
    void wakeStep() override;

private:
    ImageSequence& sequence_;
    std::mutex notifyMutex_;
    std::function<void()> notify_;
};
