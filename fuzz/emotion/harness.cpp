// "emotion.cfg": the control panel's reader of the minimum region size and
// six unused labelled values. It reports only through message boxes, which
// the harness records instead of showing; the reader never ends the program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fatal_unwind.h"
#include "input_file.h"
#include "message_box.h"
#include "station_controls.h"
#include "tracker_settings.h"

namespace {
void recordBox(const std::string& text)
{
    // A file within the size limit is always read: any box here is a fault.
    (void)text;
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setMessageBoxHandler(recordBox);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t>(emotionConfigMaxBytes))
        return 0;
    const std::string path = writeInput("emotion.cfg", data, size);
    minRegionSize = 100;
    runReader([&] { readEmotionConfig(path.c_str()); });
    return 0;
}
