#!/bin/bash
# What the screens cost while the player leaves them alone: runs the idle
# screens benchmark (bench/idle_screens_bench.cpp, built in BUILD, default
# ./build) through SDL's x11 driver on a private Xvfb, at 640x480 for the
# 8-bit runs and at 1024x768 for the 32-bit runs (both 24 bits deep: the x11
# driver opens no 8-bit server, and shows an 8-bit mode on a deeper one),
# each screen for ten seconds after two to
# settle, and prints one table: per screen and depth the share of one core of
# the program's own threads, of the whole process (with the display library's
# renderer threads) and the display updates per second against the frames per
# second of its fastest animation. SCREENS, a regular expression, picks
# screens by their benchmark names (e.g. 'Credits|UpdateDownload'). Needs
# Xvfb and jq.
#
#   bash tools/idle-cpu.sh [BUILD] [SCREENS]
set -euo pipefail

build=${1:-build}
screens=${2:-.*}
bench="$build/bench/idle_screens_bench"
[ -x "$bench" ] || bench="$build/idle_screens_bench"
[ -x "$bench" ] || { echo "idle-cpu: no $build/bench/idle_screens_bench (cmake --build $build --target idle_screens_bench)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "idle-cpu: Xvfb is not installed" >&2; exit 1; }
command -v jq >/dev/null || { echo "idle-cpu: jq is not installed" >&2; exit 1; }

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb with the given screen and sets DISPLAY.
start_server() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$server" 2>/dev/null || { echo "idle-cpu: Xvfb $1 did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "idle-cpu: Xvfb $1 gave no display" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
}

stop_server() {
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=
}

# The benchmark's test harness would choose the dummy driver otherwise.
export SDL_VIDEODRIVER=x11
for run in "8 640x480x24" "32 1024x768x24"; do
    set -- $run
    depth=$1 screen=$2
    start_server "$screen"
    "$bench" --benchmark_filter="(BM_Idle_($screens)|BM_UpdateTwoRects)/$depth/" --benchmark_format=json >"$work/$depth.json"
    stop_server
done

printf '%-16s %5s %10s %14s %12s %12s\n' screen depth own_%core process_%core presents/s fastest_fps
jq -rs '[.[].benchmarks[]] | map(select(.name | startswith("BM_Idle_"))) | sort_by(.name | split("/")[0])[] |
        select(.error_occurred != true) |
        [(.name | split("/")[0] | sub("BM_Idle_"; "")), (.name | split("/")[1]),
         (.own_percent * 100 | round / 100), (.process_percent * 100 | round / 100),
         (.presents_per_s * 10 | round / 10), .fastest_fps] | @tsv' "$work/8.json" "$work/32.json" |
    while IFS=$'\t' read -r name depth own proc pres fps; do
        printf '%-16s %5s %10s %14s %12s %12s\n' "$name" "$depth" "$own" "$proc" "$pres" "$fps"
    done
echo
echo "one update of two 216x200 rectangles (microseconds, wall):"
jq -rs '[.[].benchmarks[]] | map(select(.name | startswith("BM_UpdateTwoRects")))[] |
        "  depth \(.name | split("/")[1]): \(if (.name | split("/")[2]) == "1" then "bounding rectangle" else "two rectangles    " end) \(.real_time * 10 | round / 10)"' \
    "$work/8.json" "$work/32.json"
