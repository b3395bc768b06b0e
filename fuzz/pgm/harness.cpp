// PGM height maps: the terrain's reader fills the heights of an nx x nz grid.
// The first input byte picks the grid: 0 is the scene's 100 x 100 (whose
// samples do not fit in a short input), anything else a small grid of 1 to
// 8 vertices a side, so that whole maps are within reach; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fatal_unwind.h"
#include "height_map_file.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int nx = data[0] == 0 ? 100 : 1 + (data[0] & 7);
    const int nz = data[0] == 0 ? 100 : 1 + (data[0] >> 3 & 7);
    const std::string path = writeInput("t.pgm", data + 1, size - 1);
    std::vector<MeshVertex> vertices(static_cast<std::size_t>(nx) * nz);
    runReader([&] { readHeightMap(path.c_str(), nx, nz, vertices.data()); });
    return 0;
}
