#!/bin/sh
# Runs every fuzz target of build/fuzz for FUZZ_SECONDS seconds each and
# prints, per target, the executions, the corpus size and any finding.
set -u
seconds=${FUZZ_SECONDS:-60}
per_process=20000
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build/fuzz
status=0
# Findings go to build/fuzz/findings; anything else a target or the engine writes
# where it runs stays in build/fuzz too.
cd "$build" || exit 1
# A rejected input abandons what its reader had made: no leak report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
for exe in "$build"/bin/fuzz_*; do
    target=${exe##*/fuzz_}
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    log=$build/fuzz_$target.log
    dict=$root/tests/fuzz/dict/$target.dict
    # A rejected input abandons what its reader had made (a fatal message
    # ends the run in the system itself), so the process is restarted every
    # $per_process inputs; the corpus carries over.
    : >"$log"
    end=$(($(date +%s) + seconds))
    while [ "$(date +%s)" -lt "$end" ] && [ -z "$(ls -A "$findings")" ]; do
        left=$((end - $(date +%s)))
        "$exe" "$corpus" "$root/tests/fuzz/seeds/$target" "$root/tests/fuzz/regress/$target" \
            -dict="$dict" -max_total_time="$left" -runs="$per_process" -timeout=10 \
            -rss_limit_mb=2048 -max_len=65536 -detect_leaks=0 -print_final_stats=1 \
            -artifact_prefix="$findings/" >>"$log" 2>&1
    done
    runs=$(awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }' "$log")
    found=$(ls -A "$findings" | wc -l)
    printf '%-6s %10s executions  %6s corpus inputs  %s findings\n' \
        "$target" "${runs:-?}" "$(ls -A "$corpus" | wc -l)" "$found"
    if [ "$found" -ne 0 ]; then
        status=1
        for f in "$findings"/*; do echo "    finding: $f (log: $log)"; done
    fi
done
exit $status
