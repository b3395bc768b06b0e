// The headless station end to end on the real street video: GStreamer
// decoding, the frame hand-off, runFrame and one datagram per frame, with
// --all-frames so that every frame of the file is processed. The station
// runs as its own process; its end line gives the frame rate.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string videoPath = std::string(ZEVALON_SHARED_DIR) + "/video/vtest.avi";

void BM_HeadlessStationOnVideoFile(benchmark::State& state)
{
    struct stat st;
    if (stat(videoPath.c_str(), &st) != 0) {
        state.SkipWithError(("video not found: " + videoPath).c_str());
        return;
    }
    char dirPattern[] = "/tmp/vorn-bench-XXXXXX";
    const char* dir = mkdtemp(dirPattern);
    if (dir == nullptr) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const std::string outPath = std::string(dir) + "/station.out";
    // No reader: the station falls back to UDP on loopback, which nobody
    // needs to read.
    setenv("VORN_MAILSLOT_DIR", (std::string(dir) + "/none").c_str(), 1);
    setenv("VORN_BROADCAST", "127.0.0.1:29753", 1);

    double fps = 0.0, frames = 0.0;
    for (auto _ : state) {
        const char* argv[] = {VORN_PROGRAM, "--headless", "--all-frames", "--source",
                              videoPath.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, VORN_PROGRAM, &actions, nullptr,
                                        const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the station did not run to the end of the video");
            break;
        }
        std::ifstream in(outPath);
        std::stringstream text;
        text << in.rdbuf();
        const std::string out = text.str();
        const std::size_t at = out.find("frames=");
        long handed = 0, processed = 0;
        double seconds = 0.0;
        if (at == std::string::npos ||
            std::sscanf(out.c_str() + at, "frames=%ld processed=%ld seconds=%lf fps=%lf", &handed,
                        &processed, &seconds, &fps) != 4) {
            state.SkipWithError("no end line from the station");
            break;
        }
        frames = static_cast<double>(processed);
    }
    state.counters["fps"] = fps;
    state.counters["frames"] = frames;
    std::remove(outPath.c_str());
    rmdir(dir);
}
BENCHMARK(BM_HeadlessStationOnVideoFile)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
