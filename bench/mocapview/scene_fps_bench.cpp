// The frame rate of the whole scene against its ceiling: mocapview runs
// --frames N twice in the shipped data folder, once as it is and once with
// --bench-ceiling (one scene frame recorded into a display list and only
// replayed: the same pixels with no per-frame work on our side), and the two
// rates and their ratio are printed. With --memory it also runs 1000 and
// 10000 frames and compares the resident set size near the end of each run.
//
// usage: scene_fps_bench [--frames N] [--memory]   (needs an X display)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Run {
    bool ok = false;
    double fps = 0;
    double seconds = 0;
    long lastRssKb = 0;  // the last sample of VmRSS before the program ended
    std::string output;
};

long residentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

Run runViewer(long frames, bool ceiling)
{
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        if (chdir(ZEVALON_DATA_DIR) != 0)
            _exit(126);
        std::vector<std::string> words = {"mocapview", "-geometry", "640x480+0+0", "--frames", std::to_string(frames)};
        if (ceiling)
            words.push_back("--bench-ceiling");
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(MOCAPVIEW_PROGRAM, argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    // Read the output on a thread while this one samples the memory.
    std::string output;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(n));
    });
    int status = 0;
    for (;;) {
        const long rss = residentKb(pid);
        if (rss > 0)
            run.lastRssKb = rss;
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    reader.join();
    close(pipeFds[0]);
    run.output = output;
    std::smatch m;
    static const std::regex line("frames=[0-9]+ seconds=([0-9.]+) fps=([0-9.]+)");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::regex_search(output, m, line)) {
        run.ok = true;
        run.seconds = std::atof(m[1].str().c_str());
        run.fps = std::atof(m[2].str().c_str());
    }
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    long frames = 1200;
    bool memory = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            frames = std::atol(argv[++i]);
        else if (std::strcmp(argv[i], "--memory") == 0)
            memory = true;
        else {
            std::fprintf(stderr, "usage: scene_fps_bench [--frames N] [--memory]\n");
            return 2;
        }
    }
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "scene_fps_bench: no X display (make bench runs it under Xvfb)\n");
        return 1;
    }
    const Run scene = runViewer(frames, false);
    const Run ceiling = runViewer(frames, true);
    if (!scene.ok || !ceiling.ok) {
        std::fprintf(stderr, "scene_fps_bench: mocapview did not finish its frames\n%s%s", scene.output.c_str(),
                     ceiling.output.c_str());
        return 1;
    }
    std::printf("scene   --frames %ld: %8.2f fps (%.1f s, intro and start-up included)\n", frames, scene.fps,
                scene.seconds);
    std::printf("ceiling --frames %ld: %8.2f fps (%.1f s)\n", frames, ceiling.fps, ceiling.seconds);
    std::printf("scene / ceiling     : %8.3f (target 0.8 or more)\n", scene.fps / ceiling.fps);

    if (memory) {
        const Run shortRun = runViewer(1000, false);
        const Run longRun = runViewer(10000, false);
        if (!shortRun.ok || !longRun.ok) {
            std::fprintf(stderr, "scene_fps_bench: the memory runs did not finish\n");
            return 1;
        }
        std::printf("resident set near the end of  1000 frames: %ld kB\n", shortRun.lastRssKb);
        std::printf("resident set near the end of 10000 frames: %ld kB (difference %+ld kB, limit 1024)\n",
                    longRun.lastRssKb, longRun.lastRssKb - shortRun.lastRssKb);
    }
    return 0;
}
