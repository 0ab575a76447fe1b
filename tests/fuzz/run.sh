#!/bin/sh
# Runs the fuzz targets of build/fuzz (FUZZ_TARGETS, default all) for
# FUZZ_SECONDS seconds each and prints, per target, the executions, the
# executions per second, the peak memory of its processes, the corpus size and
# any finding.
set -u
seconds=${FUZZ_SECONDS:-60}
# The longest input; tests/fuzz/CMakeLists.txt reads it from here, so that the
# seeds and regression inputs that do not fit fail their tests.
max_len=65536
rss_limit_mb=2048
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/fuzz
status=0

# Inputs per process. A rejected input abandons what its reader had made, so a
# process grows with the inputs it rejects; it is restarted, the corpus carrying
# over, while its peak stays below half the memory limit. The figures follow the
# growth per 1,000 inputs measured in campaigns (a process starts at 50-80 MB and
# the sanitizer's quarantine adds up to 256 MB): a rejected dump abandons an empty
# circuit's lists, 35-38 MB; a rejected command loop its manager, 50-90 MB; the
# other targets stay below 6 MB.
inputs_per_process() {
    case $1 in
    dump) echo 15000 ;;
    loop) echo 8000 ;;
    *) echo 100000 ;;
    esac
}

# Findings go to build/fuzz/findings; anything else a target or the engine writes
# where it runs stays in build/fuzz too.
cd "$build" || exit 1
# A rejected input abandons what its reader had made: no leak report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
for target in ${FUZZ_TARGETS:-$(cd "$build/bin" && ls fuzz_* | sed 's/^fuzz_//')}; do
    exe=$build/bin/fuzz_$target
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    log=$build/fuzz_$target.log
    dict=$root/tests/fuzz/dict/$target.dict
    : >"$log"
    start=$(date +%s)
    end=$((start + seconds))
    while [ "$(date +%s)" -lt "$end" ] && [ -z "$(ls -A "$findings")" ]; do
        left=$((end - $(date +%s)))
        "$exe" "$corpus" "$root/tests/fuzz/seeds/$target" "$root/tests/fuzz/regress/$target" \
            -dict="$dict" -max_total_time="$left" -runs="$(inputs_per_process "$target")" \
            -timeout=10 -rss_limit_mb=$rss_limit_mb -max_len=$max_len -detect_leaks=0 \
            -print_final_stats=1 -artifact_prefix="$findings/" >>"$log" 2>&1
    done
    elapsed=$(($(date +%s) - start))
    runs=$(awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }' "$log")
    peak=$(awk '/^stat::peak_rss_mb:/ { if ($2 > m) m = $2 } END { print m + 0 }' "$log")
    found=$(ls -A "$findings" | wc -l)
    printf '%-9s %10s executions %6s/s  peak %5s MB  %6s corpus inputs  %s findings\n' \
        "$target" "$runs" "$((runs / (elapsed > 0 ? elapsed : 1)))" "$peak" \
        "$(ls -A "$corpus" | wc -l)" "$found"
    if [ "$found" -ne 0 ]; then
        status=1
        for f in "$findings"/*; do echo "    finding: $f (log: $log)"; done
    fi
done
exit $status
