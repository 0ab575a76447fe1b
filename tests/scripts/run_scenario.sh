#!/usr/bin/env bash
# Runs one scenario: kormap KORMAP, scenario folder SRC, scenario NAME, build folder B,
# the mapped-design checker FLOWCHECK.
#
#   NAME.out     expected stdout (required)
#   NAME.err     expected stderr (default: empty)
#   NAME.status  expected exit status (default: 0)
#   NAME.args    the command line, one line (default: -s @SRC@/NAME.tcl)
#   NAME.env     VAR=VALUE lines added to the environment
#   NAME.pipe    standard input, through a pipe
#   NAME.stdin   standard input, as a regular file (default: /dev/null)
#   NAME.copy    files of SRC, one a line, copied into the work folder first
#   NAME.show    files of the work folder, one a line, whose text follows
#                stdout as "== FILE" and its lines ("== FILE missing" if none)
#   NAME.summary design files of the work folder, one a line, whose `qdmtool
#                summary` follows stdout (after the shown files) as
#                "== summary FILE" and its lines
# Each shown or summarised .qdb or .lnm that holds a FRAGCOVERED view must pass
# flowcheck, whose report fails the scenario otherwise.
#
# @SRC@ and @B@ in args and env stand for the two folders; in the outputs the
# folders are shown as @SRC@ and @B@, message line numbers as N wherever a
# message begins (a message without a line end is followed by the next one on its
# line), and the times of timer lines as T.
#
# With KOR_UPDATE_GOLDENS set, the run's outputs become the expected ones: NAME.out
# is rewritten, NAME.err and NAME.status too, or removed when they would hold the
# default (`make update-goldens`, for a reviewed change of expected output).
set -u
kormap=$1 src=$2 name=$3 b=$4 flowcheck=$5
work=$b/tests/scripts/work/$name
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

subst() { sed -e "s|@SRC@|$src|g" -e "s|@B@|$b|g"; }
mask() {
    sed -E -e "s|$b|@B@|g" -e "s|$src|@SRC@|g" \
        -e 's/(FATAL\([-0-9]+\)|ERROR|WARNING|INFO|INTERNAL|DEBUG): ([A-Za-z_0-9]+):[0-9]+:/\1: \2:N:/g' \
        -e 's/CPU Time: [0-9.]+ s, Real Time: [0-9.]+ s\./CPU Time: T, Real Time: T./g'
}

if [ -f "$src/$name.copy" ]; then
    while IFS= read -r file; do
        [ -n "$file" ] && cp "$src/$file" .
    done < "$src/$name.copy"
fi
if [ -f "$src/$name.args" ]; then
    read -r -a args < <(subst < "$src/$name.args")
else
    args=(-s "$src/$name.tcl")
fi
if [ -f "$src/$name.env" ]; then
    while IFS= read -r line; do
        [ -n "$line" ] && export "$line"
    done < <(subst < "$src/$name.env")
fi

if [ -f "$src/$name.pipe" ]; then
    cat "$src/$name.pipe" | "$kormap" "${args[@]}" > stdout.raw 2> stderr.raw
    status=${PIPESTATUS[1]}
elif [ -f "$src/$name.stdin" ]; then
    "$kormap" "${args[@]}" < "$src/$name.stdin" > stdout.raw 2> stderr.raw
    status=$?
else
    "$kormap" "${args[@]}" < /dev/null > stdout.raw 2> stderr.raw
    status=$?
fi

if [ -f "$src/$name.show" ]; then
    while IFS= read -r file; do
        [ -z "$file" ] && continue
        if [ -f "$file" ]; then
            echo "== $file"
            cat "$file"
        else
            echo "== $file missing"
        fi
    done < "$src/$name.show" >> stdout.raw
fi
if [ -f "$src/$name.summary" ]; then
    while IFS= read -r file; do
        [ -z "$file" ] && continue
        echo "== summary $file"
        "$(dirname "$kormap")/qdmtool" summary "$file" 2>&1
    done < "$src/$name.summary" >> stdout.raw
fi
mask < stdout.raw > stdout.txt
mask < stderr.raw > stderr.txt
expected_status=0
[ -f "$src/$name.status" ] && expected_status=$(cat "$src/$name.status")
[ -f "$src/$name.err" ] && cp "$src/$name.err" stderr.expected || : > stderr.expected

if [ -n "${KOR_UPDATE_GOLDENS:-}" ]; then
    cp stdout.txt "$src/$name.out"
    if [ -s stderr.txt ]; then cp stderr.txt "$src/$name.err"; else rm -f "$src/$name.err"; fi
    if [ "$status" != 0 ]; then echo "$status" > "$src/$name.status"; else rm -f "$src/$name.status"; fi
    exit 0
fi

ok=0
diff -u "$src/$name.out" stdout.txt || { echo "== stdout differs"; ok=1; }
diff -u stderr.expected stderr.txt || { echo "== stderr differs"; ok=1; }
if [ "$status" != "$expected_status" ]; then
    echo "== exit status $status, expected $expected_status"
    ok=1
fi
for list in "$src/$name.show" "$src/$name.summary"; do
    [ -f "$list" ] || continue
    while IFS= read -r file; do
        case "$file" in *.qdb | *.lnm) ;; *) continue ;; esac
        grep -q '"name": "FRAGCOVERED"' "$file" 2> /dev/null || continue
        "$flowcheck" "$file" > flowcheck.txt 2>&1 && continue
        cat flowcheck.txt
        echo "== flowcheck $file failed"
        ok=1
    done < "$list"
done
exit $ok
