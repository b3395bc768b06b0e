// Per-frame costs of the animated scene objects, without drawing: what the
// water and the flame compute every frame, and the terrain's start-up read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "clock.h"
#include "height_map_terrain.h"
#include "particle.h"
#include "water_surface.h"

namespace {

double fakeSeconds = 0.0;
double fakeNow() { return fakeSeconds; }

// Constructors write progress lines; keep them out of the results.
class Quiet {
public:
    Quiet() : saved(dup(1)) { std::fflush(stdout), std::freopen("/dev/null", "w", stdout); }
    ~Quiet()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

private:
    int saved;
};

// One frame of the shipped 50 x 50 water, kept moving by a footstep every
// tenth frame: simulation step and normals, as its draw does them.
void WaterFrame(benchmark::State& state)
{
    setTimeSource(fakeNow);
    WaterSurface* water;
    {
        Quiet quiet;
        water = new WaterSurface(50, 50, nullptr);
    }
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 10 == 0)
            water->disturb(-1.2f + (frame % 40) * 0.01f, -1.0f, 200.0f);
        fakeSeconds += 1.0 / 60;
        water->step();
        water->computeNormals(water->triangles, water->vertices, water->normals);
        benchmark::DoNotOptimize(water->normals[1275]);
    }
    {
        Quiet quiet;
        delete water;
    }
    setTimeSource(nullptr);
}
BENCHMARK(WaterFrame);

// The particle updates of one frame of the shipped flame (150 particles).
void FlameUpdates(benchmark::State& state)
{
    std::vector<Particle> particles;
    for (int i = 0; i < 150; ++i)
        particles.emplace_back(40.0f, vector3(0.1f, 1.0f, 0.1f), 1e9f);
    for (auto _ : state)
        for (Particle& p : particles)
            benchmark::DoNotOptimize(p.update(vector3(0, 0, 0), 1.0f / 60));
}
BENCHMARK(FlameUpdates);

// Reading the shipped 100 x 100 height map and building the terrain's tables.
void TerrainConstruction(benchmark::State& state)
{
    const std::string map = std::string(ZEVALON_DATA_DIR) + "/4b.pgm";
    for (auto _ : state) {
        Quiet quiet;
        HeightMapTerrain terrain(100, 100, map.c_str(), nullptr);
        benchmark::DoNotOptimize(terrain.vertices[5050].y);
    }
}
BENCHMARK(TerrainConstruction)->Unit(benchmark::kMillisecond);

}  // namespace
