// The web version in headless Chromium (WebGL 2 through SwiftShader), driven by
// bench/web_measure.mjs: the first frame from the navigation on localhost, frames per second and
// the program's own work per frame at 540x960 and at a 390x844 phone of pixel ratio 3 while the
// bot plays (early, and in the largest store after an hour), and the bytes the page ships,
// gzipped. Needs the web build (scripts/build-web), node, chromium and chromedriver.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace {

const std::filesystem::path SOURCE = std::filesystem::path(PRINTSHOP_ASSETS_DIR).parent_path();

// Runs the measuring script with `args`; its one JSON line, or null with `error` set.
nlohmann::json Measure(const std::string& args, std::string& error) {
    if (!std::filesystem::exists(SOURCE / "build/web/site/printshop.wasm")) {
        error = "the web version is not built: run scripts/build-web";
        return nullptr;
    }
    const std::string command =
        "node '" + (SOURCE / "bench/web_measure.mjs").string() + "' " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        error = "cannot run node";
        return nullptr;
    }
    std::string out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    const int status = pclose(pipe);
    if (status != 0 || out.empty()) {
        error = "web_measure.mjs " + args + " failed";
        return nullptr;
    }
    return nlohmann::json::parse(out, nullptr, false);
}

void BM_WebFirstFrame(benchmark::State& state) {
    double sum = 0.0;
    for (auto _ : state) {
        std::string error;
        const nlohmann::json r = Measure("first-frame", error);
        if (r.is_discarded() || r.is_null()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double ms = r["firstFrameMs"].get<double>();
        state.SetIterationTime(ms / 1000.0);
        sum += ms;
    }
    state.counters["first_frame_ms"] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WebFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Args: width, height, pixel ratio, and 0 for the early game or 1 for the bot playing on from an
// hour of its own play (the largest store, its shelves and zones full). Ten seconds of the bot's
// play after the opening frames.
void BM_WebFrames(benchmark::State& state) {
    const std::string size = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
    const char* stage = state.range(3) ? " late" : " early";
    for (auto _ : state) {
        std::string error;
        const nlohmann::json r =
            Measure("frames " + size + " " + std::to_string(state.range(2)) + " 10" + stage, error);
        if (r.is_discarded() || r.is_null()) {
            state.SkipWithError(error.c_str());
            return;
        }
        const double fps = r["fps"].get<double>();
        state.SetIterationTime(1.0 / fps);  // the time a frame takes
        state.counters["fps"] = fps;
        state.counters["game_ms_per_frame"] = r["gameMsPerFrame"].get<double>();
        state.counters["game_ms_max"] = r["gameMsMax"].get<double>();
        state.counters["draw_calls"] = r["drawCalls"].get<double>();
        state.counters["triangles"] = r["triangles"].get<double>();
        // What the frames hand WebGL.
        state.counters["gl_draws_per_frame"] = r["glDrawsPerFrame"].get<double>();
        state.counters["buffer_bytes_per_frame"] = r["bufferBytesPerFrame"].get<double>();
        state.counters["buffer_calls_per_frame"] = r["bufferCallsPerFrame"].get<double>();
        state.counters["texture_bytes_per_frame"] = r["textureBytesPerFrame"].get<double>();
        // Frames lost to cost: the page's frame intervals, and the browser's GPU process's CPU
        // time a frame (where the system tells it).
        state.counters["frame_interval_p90_ms"] = r["frameIntervalP90"].get<double>();
        state.counters["frames_over_20ms"] = r["framesOver20ms"].get<double>();
        if (r.contains("gpuProcessCpuMsPerFrame"))
            state.counters["gpu_process_cpu_ms_per_frame"] =
                r["gpuProcessCpuMsPerFrame"].get<double>();
        state.counters["canvas_w"] = r["canvas"][0].get<double>();
        state.counters["canvas_h"] = r["canvas"][1].get<double>();
    }
}
BENCHMARK(BM_WebFrames)
    ->Args({540, 960, 1, 0})
    ->Args({390, 844, 3, 0})
    ->Args({540, 960, 1, 1})
    ->Args({390, 844, 3, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_WebBytesShipped(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        const nlohmann::json r = Measure("bytes", error);
        if (r.is_discarded() || r.is_null()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["total_gzip_bytes"] = r["totalGzip"].get<double>();
        state.counters["total_bytes"] = r["total"].get<double>();
        for (const char* f : {"printshop.wasm", "printshop.js", "printshop.data"})
            if (r.contains(f))
                state.counters[std::string(f) + "_gzip"] = r[f]["gzip"].get<double>();
    }
}
BENCHMARK(BM_WebBytesShipped)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
