// The game as a process: start-up to the first rendered frame (offscreen, 540 x 960: the window,
// the GLES context, every scene built and the first frame drawn and shown), and the peak memory
// of an hour of autoplay played headless.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Runs the game with `args`, waits for it and returns its exit code; `usage` gets its resources.
int RunGame(const std::vector<std::string>& args, rusage& usage) {
    std::vector<std::string> all = {PRINTSHOP_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return -1;
    int status = 0;
    if (wait4(pid, &status, 0, &usage) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    for (auto _ : state) {
        rusage usage{};
        if (RunGame({"--frames", "1", "--size", "540x960", "--seed", "1"}, usage) != 0) {
            state.SkipWithError("the game did not start (is an offscreen GLES context there?)");
            return;
        }
    }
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
