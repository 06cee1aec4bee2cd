#!/bin/sh
# The frame and start-up benchmarks as a small machine sees them: the process held to two cores
# and the software rasteriser to two threads, offscreen at 540x960. Prints the median of each
# figure over REPS runs.
#
#   bench/two_cores.sh [BUILD_DIR]        (default build/default)
#   CORES=0,1 REPS=3 bench/two_cores.sh   the two cores to hold it to; runs per figure
#
# Other work on the same cores shows in the figures: keep them quiet while it runs.
set -eu
BUILD=${1:-build/default}
CORES=${CORES:-0,1}
REPS=${REPS:-3}
export LP_NUM_THREADS=2 SDL_VIDEODRIVER=offscreen

run() {
    taskset -c "$CORES" "$BUILD/bench/$1" --benchmark_filter="$2" \
        --benchmark_repetitions="$REPS" --benchmark_report_aggregates_only=true \
        --benchmark_counters_tabular=true 2>/dev/null | grep -E '^(-|Benchmark|BM_.*_median)'
}

echo "== cores $CORES ($(taskset -c "$CORES" nproc) of them), LP_NUM_THREADS=$LP_NUM_THREADS"
run bench_render 'BM_StoreFrame/2048'
run bench_game 'BM_PeakRenderedFrame/2048'
run bench_process 'BM_StartUpToFirstFrame'
