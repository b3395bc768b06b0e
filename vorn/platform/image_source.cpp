#include "image_source.h"

void ImageSource::setListener(SourceListener* listener)
{
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener_ = listener;
}

void ImageSource::notifyListener()
{
    // Held during the call so that a listener that disconnects is never
    // called afterwards.
    std::lock_guard<std::mutex> lock(listenerMutex_);
    if (listener_)
        listener_->sourceChanged();
}
