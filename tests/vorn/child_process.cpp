/*
 * Starts a program with posix_spawn, with standard input from /dev/null, output and errors in
 * files named after a label, and the given variables overriding inherited ones. wait polls the
 * child with waitpid until it ends or the time-out passes, killing it in that case, then reads
 * both files. The destructor kills and reaps a child that wait has not reaped. Small helpers make
 * and remove temporary folders and run a program to its end.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env,
                           const std::string& workDir, const std::string& label)
    : outPath_(workDir + "/" + label + ".out"), errPath_(workDir + "/" + label + ".err")
{
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& kv : env)
            replaced = replaced || entry.compare(0, kv.first.size() + 1, kv.first + "=") == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    for (const auto& kv : env)
        environment.push_back(kv.first + "=" + kv.second);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // envp points into the strings of environment, which must stay alive until posix_spawn below
    // returns.
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // On failure pid_ stays -1, so started() is false and wait and the destructor do nothing.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
        pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

ChildRun ChildProcess::wait(double timeoutSeconds)
{
    ChildRun run;
    if (pid_ <= 0)
        return run;
    int status = 0;
    const bool ended = waitFor(
        [&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutSeconds);
    if (!ended) {
        kill(pid_, SIGKILL);
        // A timed-out child is killed and reaped, which leaves exited false and status -1.
        waitpid(pid_, &status, 0);
    } else {
        run.exited = WIFEXITED(status);
        run.status = run.exited ? WEXITSTATUS(status) : -1;
    }
    // pid_ is cleared so the destructor does not signal or wait on a reaped process.
    pid_ = -1;
    run.out = readFile(outPath_);
    run.err = readFile(errPath_);
    return run;
}

std::string ChildProcess::outputSoFar() const
{
    return readFile(outPath_);
}

ChildRun runProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& env,
                    const std::string& workDir, double timeoutSeconds)
{
    ChildProcess child(program, args, env, workDir, "run");
    return child.wait(timeoutSeconds);
}

std::string makeTemporaryDirectory()
{
    char pattern[] = "/tmp/vorn-test-XXXXXX";
    const char* dir = mkdtemp(pattern);
    // mkdtemp replaces the six Xs in place, and the empty string is returned on failure.
    return dir != nullptr ? dir : "";
}

void removeDirectory(const std::string& path)
{
    std::error_code ignored;  // a folder left behind in /tmp is harmless
    if (!path.empty())
        std::filesystem::remove_all(path, ignored);
}
