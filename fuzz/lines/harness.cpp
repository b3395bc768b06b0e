// Line configurations: the marker renderer's constructor reads one over a
// small fixed take of 41 markers (the marker count of the shipped take), as
// the viewer does. Drawing needs a GL context and is not fuzzed here; the
// marking of shown markers, which writes by marker number, is.
#include <cstddef>
#include <cstdint>
#include <string>

#include "clock.h"
#include "fatal_unwind.h"
#include "flu_renderer.h"
#include "input_file.h"

namespace {
double frozenTime() { return 0.0; }  // GLUT's clock needs a window

std::string take;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setTimeSource(frozenTime);
    std::string text = "number of_frames 2\nnumber of_markers 41\nextra count 0\n";
    for (int i = 0; i < 2 * 41 * 3; ++i)
        text += std::to_string(i % 17) + " ";
    take = writeInput("take.flu", reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string lines = writeInput("lines.cfg", data, size);
    runReader([&] { OXAfluRenderer renderer(take.c_str(), lines.c_str()); });
    return 0;
}
