// The game as a process: start-up to the first rendered frame (offscreen, 540 x 960: the window,
// the GLES context, every scene built and the first frame drawn and shown), and the peak memory
// of an hour of autoplay played headless. The start-up benchmark's time is the whole process
// of a one-frame run, exit included; its first_frame_ms counter, of a two-frame run (a window's
// first frame is drawn unseen), stops at the moment the game says its first frame is on the screen.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Starts the game with `args`, its output dropped; with `announceTo` a pipe's write end, which
// the child gets as descriptor 3 to announce its first shown frame on (`closeInChild`, the
// pipe's read end, is closed there). Returns the child or -1.
pid_t SpawnGame(const std::vector<std::string>& args, int announceTo = -1, int closeInChild = -1) {
    std::vector<std::string> all = {PRINTSHOP_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PRINTSHOP_SHOWN_FD=", 0) != 0) env.emplace_back(*e);
    if (announceTo >= 0) env.push_back("PRINTSHOP_SHOWN_FD=3");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (announceTo >= 0) {
        // The read end goes first: it may be descriptor 3 itself.
        if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
        posix_spawn_file_actions_adddup2(&actions, announceTo, 3);
        if (announceTo != 3) posix_spawn_file_actions_addclose(&actions, announceTo);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Runs the game with `args`, waits for it and returns its exit code; `usage` gets its resources.
int RunGame(const std::vector<std::string>& args, rusage& usage) {
    const pid_t pid = SpawnGame(args);
    if (pid < 0) return -1;
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a two-frame game whose first shown frame is announced on a pipe; returns the time from
// the spawn to that line in seconds (negative when the game failed).
double TimeToFirstFrame() {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    // Two frames: a window's first one is drawn unseen (the renderer's warm-up), the second is
    // the first a player sees.
    const pid_t pid =
        SpawnGame({"--frames", "2", "--size", "540x960", "--seed", "1"}, fds[1], fds[0]);
    ::close(fds[1]);
    double seconds = -1;
    if (pid >= 0) {
        char line[16];
        if (::read(fds[0], line, sizeof line) > 0)
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            seconds = -1;
    }
    ::close(fds[0]);
    return seconds;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::vector<double> shown;
    for (auto _ : state) {
        rusage usage{};
        if (RunGame({"--frames", "1", "--size", "540x960", "--seed", "1"}, usage) != 0) {
            state.SkipWithError("the game did not start (is an offscreen GLES context there?)");
            return;
        }
        // Out of the timed whole-process figure: one more run, timed to its first frame.
        state.PauseTiming();
        const double s = TimeToFirstFrame();
        state.ResumeTiming();
        if (s < 0) {
            state.SkipWithError("the game did not announce its first frame");
            return;
        }
        shown.push_back(s);
    }
    std::sort(shown.begin(), shown.end());
    state.counters["first_frame_ms"] = shown.empty() ? 0 : shown[shown.size() / 2] * 1000.0;
    state.counters["nproc"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_PeakMemoryOfAnHourOfAutoplay(benchmark::State& state) {
    long peakKiB = 0;
    for (auto _ : state) {
        rusage usage{};
        if (RunGame({"--headless", "--autoplay", "--seconds", "3600", "--seed", "1"}, usage) != 0) {
            state.SkipWithError("the hour of autoplay failed");
            return;
        }
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    state.counters["peak_MB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["nproc"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_PeakMemoryOfAnHourOfAutoplay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
