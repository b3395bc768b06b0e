// The capture device's own dialogs (compression, display, format, source).
// A kind the device cannot serve is unavailable and its command disabled.
#pragma once

#include <memory>
#include <string>

class wxWindow;

class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    // 0 when the dialog of `kind` is available, non-zero otherwise.
    virtual int dialogAvailable(int kind) const = 0;
    // Shows the dialog of `kind`, owned by `owner`, and returns when it
    // is closed; 0 on success.
    virtual int showDialog(int kind, wxWindow* owner) = 0;
};

// The dialogs GStreamer can back for the source named `sourceName` (as
// given to GstImageSource::open, or the camera's device path): "Format"
// lists the formats the source offers, "Source" the device's properties
// (cameras only). Compression and display have no GStreamer counterpart.
std::unique_ptr<CaptureDevice> makeGstCaptureDevice(const std::string& sourceName,
                                                    int frameWidth, int frameHeight);
