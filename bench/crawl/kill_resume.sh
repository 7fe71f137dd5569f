#!/usr/bin/env bash
# Interrupts tarvik-cli at random moments of a large crawl and checks that resuming always ends
# with the copy an uninterrupted run makes: the same files with the same bytes (a lost item, a
# truncated file or a page converted twice, whose banner goes in again, all show as a difference).
# usage: bench/crawl/kill_resume.sh [TRIALS] [PAGES] [BUILD_FOLDER]   (default 10, 20000, build/)
# Trials alternate between SIGKILL (nothing is saved on the way out) and SIGINT (Ctrl-C: the run
# stops as the Stop command does). Exits non-zero when any trial ends with another copy.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
trials=${1:-10}
pages=${2:-20000}
build=${3:-"$here/../../build"}
cli="$build/tarvik-cli"
work=$(mktemp -d /tmp/tarvik-kill.XXXXXX)
trap 'kill "$nginx_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$here/serve_site.sh"
echo "site: $pages pages, $files files"

# fresh NAME: an empty home and temporary folder for one run, exported for tarvik-cli.
fresh() {
    rm -rf "$work/$1"
    mkdir -p "$work/$1/home" "$work/$1/tmp"
    export TARVIK_HOME="$work/$1/home" TMPDIR="$work/$1/tmp"
}

fresh reference
began=$(date +%s%N)
# The generated site holds links to missing items: a whole copy exits 3 ("completed with failed
# items"), and every resumed trial must end with the same status as the uninterrupted run.
whole_status=0
"$cli" get "$start" --intranet "$work/reference/copy" --connections 10 > "$work/reference/out" 2>&1 ||
    whole_status=$?
if [ "$whole_status" != 0 ] && [ "$whole_status" != 3 ]; then
    echo "the uninterrupted run ended with exit status $whole_status" >&2
    exit 1
fi
whole_ms=$((($(date +%s%N) - began) / 1000000))
echo "uninterrupted run: $whole_ms ms, $(find "$work/reference/copy" -type f | wc -l) files"
echo
echo "| Trial | Signal | After | Resume exit status | Files | Copy |"
echo "|---|---|---|---|---|---|"

failed=0
for ((trial = 1; trial <= trials; trial++)); do
    signal=KILL
    ((trial % 2 == 0)) && signal=INT
    # Anywhere from the first request to just before the end of an uninterrupted run.
    after_ms=$((20 + (RANDOM * 32768 + RANDOM) % (whole_ms > 40 ? whole_ms - 20 : 20)))
    fresh "trial"
    "$cli" get "$start" --intranet "$work/trial/copy" --connections 10 > "$work/trial/out" 2>&1 &
    pid=$!
    sleep "$(awk -v ms="$after_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -s "$signal" "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    task=$(find "$work/trial/home/Tasks" -name "*.tkt" 2>/dev/null | head -1)
    if [ -z "$task" ]; then
        # Interrupted before the task was written: nothing to resume, which is no fault.
        echo "| $trial | $signal | $after_ms ms | (no task yet) | | |"
        continue
    fi
    status=0
    "$cli" run "$task" --mode resume > "$work/trial/resume" 2>&1 || status=$?
    saved=$(find "$work/trial/copy" -type f | wc -l)
    if diff -r -q "$work/reference/copy" "$work/trial/copy" > "$work/trial/diff" 2>&1 && [ "$status" = "$whole_status" ]; then
        copy=same
    else
        copy="DIFFERENT ($(wc -l < "$work/trial/diff") lines of diff)"
        head -5 "$work/trial/diff" >&2
        failed=1
    fi
    echo "| $trial | $signal | $after_ms ms | $status | $saved | $copy |"
done
exit $failed
