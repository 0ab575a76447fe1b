#!/usr/bin/env bash
# Runs one scenario: kormap KORMAP, scenario folder SRC, scenario NAME, build folder B,
# the mapped-design checker FLOWCHECK.
#
# NAME.tcl is the scenario: it opens with directive lines, then its script.
#   #@ args: WORDS      the command line (default: -s @SCRIPT@; "#@ args:" alone: none)
#   #@ env: VAR=VALUE   added to the environment, one a line
#   #@ copy: FILES      files of SRC copied into the work folder first
#   #@ edit: FILE EXPR  the work folder's FILE changed by the sed expression EXPR, after
#                       the copies (a variant of a design file, say); an edit that
#                       changes nothing fails the scenario
#   #@ show: FILES      files of the work folder whose text the transcript shows,
#                       each as "== FILE" and its lines ("== FILE missing" if none)
#   #@ summary: FILES   design files of the work folder whose `qdmtool summary` the
#                       transcript shows after the shown files, as "== summary FILE"
#   #@ trashcans: FILES the same with `qdmtool trashcans`, as "== trashcans FILE"
#   #@ files:           the transcript lists the files of the work folder after the
#                       run, as "== files" and one name a line (after the shown files)
#   #@ limit: N [kill]  a file-size limit for kormap in KiB: a write beyond it fails
#                       as on a full disk, or with "kill" its signal kills kormap
#   #@ preload: LIBS    libraries preloaded into kormap alone (LD_PRELOAD)
# copy, edit, show, summary and trashcans may repeat; their files and edits keep their
# order. @SCRIPT@ is the script after the directive lines (kormap counts its lines from
# there and names it @SRC@/NAME.tcl). Standard input is NAME.pipe through a pipe,
# NAME.stdin as a regular file, or /dev/null.
#
# NAME.ok is the expected transcript: standard output; "== stderr" and standard
# error when it is not empty; "== status N" when the exit status is not 0; then the
# shown files, the file list and the qdmtool outputs. A standard output or error
# that ends without a line end is followed by the line "\ no line end".
# Each .qdb or .lnm that the transcript shows or runs qdmtool on and that holds a
# FRAGCOVERED view must pass flowcheck, whose report fails the scenario otherwise.
#
# @SRC@ and @B@ in directives stand for the two folders; in the transcript the
# folders are shown as @SRC@ and @B@, message line numbers as N wherever a
# message begins (a message without a line end is followed by the next one on its
# line), the times of timer lines and of kormap's line for a saved result as T, and
# that line's peak memory as M.
#
# With KOR_UPDATE_GOLDENS set, the run's transcript becomes NAME.ok: `make
# update-goldens` sets it for every golden-file test, for a reviewed change of
# expected output (CONTRIBUTING.md, "Update goldens").
set -u
kormap=$1 src=$2 name=$3 b=$4 flowcheck=$5
work=$b/tests/scripts/work/$name
script=$work.tcl
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

subst() { sed -e "s|@SRC@|$src|g" -e "s|@B@|$b|g" -e "s|@SCRIPT@|$script|g"; }
mask() {
    sed -E -e "s|$script|$src/$name.tcl|g" -e "s|$b|@B@|g" -e "s|$src|@SRC@|g" \
        -e 's/(FATAL\([-0-9]+\)|ERROR|WARNING|INFO|INTERNAL|DEBUG): ([A-Za-z_0-9]+):[0-9]+:/\1: \2:N:/g' \
        -e 's/CPU Time: [0-9.]+ s, Real Time: [0-9.]+ s\./CPU Time: T, Real Time: T./g' \
        -e 's/processor time [0-9.]+ s, peak memory [0-9]+ MiB/processor time T, peak memory M/g'
}

# The directives, then the script without them.
# tools: "VERB FILE" for each qdmtool run of the transcript.
args=(-s "$script") env=() copy=() edit=() show=() tools=() tool_files=() limit=() preload=()
files=0 skip=0
while IFS= read -r line; do
    [[ $line =~ ^#@\ ([a-z]+):\ ?(.*)$ ]] || break
    skip=$((skip + 1))
    directive=${BASH_REMATCH[1]}
    value=$(subst <<< "${BASH_REMATCH[2]}")
    case $directive in
        args) read -r -a args <<< "$value" ;;
        env) env+=("$value") ;;
        copy) read -r -a words <<< "$value" && copy+=("${words[@]}") ;;
        edit) edit+=("$value") ;;
        show) read -r -a words <<< "$value" && show+=("${words[@]}") ;;
        summary | trashcans)
            read -r -a words <<< "$value"
            for file in "${words[@]}"; do tools+=("$directive $file"); done
            tool_files+=("${words[@]}") ;;
        files) files=1 ;;
        limit) read -r -a limit <<< "$value" ;;
        preload) read -r -a words <<< "$value" && preload+=("${words[@]}") ;;
        *) echo "$name.tcl: unknown directive '$line'" && exit 1 ;;
    esac
done < "$src/$name.tcl"
tail -n +$((skip + 1)) "$src/$name.tcl" > "$script"

for file in "${copy[@]}"; do cp "$src/$file" .; done
for line in "${edit[@]}"; do
    file=${line%% *}
    sed -e "${line#* }" "$file" > "$file.edited" || exit 1
    if cmp -s "$file" "$file.edited"; then
        echo "$name.tcl: the edit '$line' changes nothing"
        exit 1
    fi
    mv "$file.edited" "$file"
done
for line in "${env[@]}"; do export "$line"; done

# kormap's standard error comes on descriptor 3: the shell's own note of a
# kormap killed by a signal goes to descriptor 2, and is dropped.
# A preloaded library comes before the sanitizer's runtime, which ASan must be told
# to accept.
run_kormap() (
    if [ ${#limit[@]} -gt 0 ]; then
        [ "${limit[1]:-}" = kill ] || trap '' XFSZ
        ulimit -c 0 && ulimit -f "${limit[0]}" || exit 99
    fi
    if [ ${#preload[@]} -gt 0 ]; then
        export LD_PRELOAD="${preload[*]}"
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    fi
    exec "$kormap" "$@" 2>&3 3>&-
)

if [ -f "$src/$name.pipe" ]; then
    cat "$src/$name.pipe" | run_kormap "${args[@]}" > stdout.raw 3> stderr.raw 2> /dev/null
    status=${PIPESTATUS[1]}
elif [ -f "$src/$name.stdin" ]; then
    run_kormap "${args[@]}" < "$src/$name.stdin" > stdout.raw 3> stderr.raw 2> /dev/null
    status=$?
else
    run_kormap "${args[@]}" < /dev/null > stdout.raw 3> stderr.raw 2> /dev/null
    status=$?
fi

# The transcript, in the work folder's parent so that the shown files are kormap's.
part() {
    cat "$1"
    [ -s "$1" ] && [ "$(tail -c 1 "$1")" != "" ] && printf '\n\\ no line end\n'
    true
}
transcript=$work.ok
{
    mask < stdout.raw > "$work.stdout" && part "$work.stdout"
    mask < stderr.raw > "$work.stderr"
    [ -s "$work.stderr" ] && echo "== stderr" && part "$work.stderr"
    [ "$status" != 0 ] && echo "== status $status"
    for file in "${show[@]}"; do
        if [ -f "$file" ]; then
            echo "== $file"
            cat "$file"
        else
            echo "== $file missing"
        fi
    done | mask
    if [ $files = 1 ]; then
        echo "== files"
        ls -A | grep -vx -e stdout.raw -e stderr.raw
    fi
    for entry in "${tools[@]}"; do
        read -r verb file <<< "$entry"
        echo "== $verb $file"
        "$(dirname "$kormap")/qdmtool" "$verb" "$file" 2>&1
    done | mask
} > "$transcript"

if [ -n "${KOR_UPDATE_GOLDENS:-}" ]; then
    cp "$transcript" "$src/$name.ok"
    exit 0
fi

ok=0
diff -u "$src/$name.ok" "$transcript" || { echo "== transcript differs"; ok=1; }
for file in "${show[@]}" "${tool_files[@]}"; do
    case "$file" in *.qdb | *.lnm) ;; *) continue ;; esac
    grep -q '"name": "FRAGCOVERED"' "$file" 2> /dev/null || continue
    "$flowcheck" "$file" > flowcheck.txt 2>&1 && continue
    cat flowcheck.txt
    echo "== flowcheck $file failed"
    ok=1
done
exit $ok
