// Which device dialogs GStreamer can back: a format list for every source,
// device properties for cameras only, never compression or display.
#include <gtest/gtest.h>

#include "capture_device.h"
#include "desktop_ids.h"

namespace {

TEST(GstCaptureDevice, OffersTheFormatDialogOnlyForSourcesThatAreNotCameras)
{
    for (const char* name : {"test", "/tmp/no-such-video.mp4", "gst:videotestsrc"}) {
        std::unique_ptr<CaptureDevice> device = makeGstCaptureDevice(name, 640, 480);
        EXPECT_EQ(device->dialogAvailable(dialogFormat), 0) << name;
        EXPECT_NE(device->dialogAvailable(dialogSource), 0) << name;
        EXPECT_NE(device->dialogAvailable(dialogCompression), 0) << name;
        EXPECT_NE(device->dialogAvailable(dialogDisplay), 0) << name;
        EXPECT_NE(device->showDialog(dialogCompression, nullptr), 0) << name;
    }
}

TEST(GstCaptureDevice, AMissingCameraHasNoSourceDialog)
{
    std::unique_ptr<CaptureDevice> device = makeGstCaptureDevice("/dev/video987", 640, 480);
    EXPECT_NE(device->dialogAvailable(dialogSource), 0);
}

}  // namespace
