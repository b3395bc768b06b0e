/*
 * Frames are appended to script_ under mutex_, and the listener is notified after the lock is
 * released. takeFrame hands them out in order, and only while capture is on.
 */
#include "scripted_image_source.h"

ScriptedImageSource::ScriptedImageSource(int width, int height) : width_(width), height_(height)
{
}

void ScriptedImageSource::feed(const Image& frame)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        script_.push_back(frame);
    }
    // mutex_ is released before notifying, so the listener lock is never taken while it is held.
    notifyListener();
}

void ScriptedImageSource::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    notifyListener();
}

int ScriptedImageSource::pending() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(script_.size());
}

bool ScriptedImageSource::isCapturing() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return capturing_;
}

bool ScriptedImageSource::setCapture(bool on)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        capturing_ = on;
    }
    notifyListener();
    return true;
}

int ScriptedImageSource::queryValue(int property, int& value) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (property == sourceWidth)
        value = width_;
    else if (property == sourceHeight)
        value = height_;
    else
        return -1;
    return 0;
}

TakeResult ScriptedImageSource::takeFrame(Image& frame)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (script_.empty())
        return finished_ ? TakeResult::ended : TakeResult::nothing;
    if (!capturing_)
        return TakeResult::nothing;
    frame = script_.front();
    script_.pop_front();
    // An empty frame is still delivered but keeps the size reported before.
    if (frame.hasPixels()) {
        width_ = frame.width();
        height_ = frame.height();
    }
    return TakeResult::taken;
}
