#!/usr/bin/env bash
# Interrupts tarvik-cli at random moments of a large crawl and checks that resuming always ends
# with the copy an uninterrupted run makes: the same files with the same bytes (a lost item, a
# truncated file or a page converted twice, whose banner goes in again, all show as a difference).
# usage: bench/crawl/kill_resume.sh [TRIALS] [PAGES] [BUILD_FOLDER]   (default 10, 20000, build/)
#        MODE=zip bench/crawl/kill_resume.sh ...   (the copy packed into an archive)
#        FAST=1 bench/crawl/kill_resume.sh ...     (every run with the fast protocol, --fast)
# Trials alternate between SIGKILL (nothing is saved on the way out) and SIGINT (Ctrl-C: the run
# stops as the Stop command does). In zip mode a trial is interrupted one to three times in a row
# (the resumed runs too) before the last resume, and the archive is unpacked and compared with the
# uninterrupted run's; a file left beside the archive, or an archive that does not test clean, is a
# difference too. Exits non-zero when any trial ends with another copy.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=${MODE:-folder}
fast=()
[ -n "${FAST:-}" ] && fast=(--fast)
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

# target NAME: the arguments that make run NAME's copy, in the chosen mode.
target() {
    if [ "$mode" = zip ]; then
        echo --zip "$work/$1/site.zip"
    else
        echo --intranet "$work/$1/copy"
    fi
}

# unpacked NAME: in zip mode, unpacks run NAME's archive into its copy folder; false when the
# archive is missing, does not test clean or has a file left beside it.
unpacked() {
    [ "$mode" = zip ] || return 0
    local zip="$work/$1/site.zip"
    [ -f "$zip" ] || return 1
    unzip -tq "$zip" > /dev/null 2>&1 || return 1
    [ -z "$(find "$work/$1" -maxdepth 1 -name 'site.zip.*')" ] || return 1
    rm -rf "$work/$1/copy"
    unzip -q "$zip" -d "$work/$1/copy"
}

# interrupt PID: a random moment from the first request to just before the end of an
# uninterrupted run, then the trial's signal; sets after_ms.
interrupt() {
    after_ms=$((20 + (RANDOM * 32768 + RANDOM) % (whole_ms > 40 ? whole_ms - 20 : 20)))
    sleep "$(awk -v ms="$after_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -s "$signal" "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

fresh reference
began=$(date +%s%N)
# shellcheck disable=SC2046
# Exit status 3: completed, with the site's missing pages not found.
"$cli" get "$start" $(target reference) --connections 10 "${fast[@]}" > "$work/reference/out" 2>&1 || [ $? = 3 ]
whole_ms=$((($(date +%s%N) - began) / 1000000))
unpacked reference || { echo "the uninterrupted run's archive is not sound" >&2; exit 1; }
echo "mode: $mode${FAST:+ (fast protocol)}; uninterrupted run: $whole_ms ms, $(find "$work/reference/copy" -type f | wc -l) files"
echo
echo "| Trial | Signal | Interrupted after | Resume exit status | Files | Copy |"
echo "|---|---|---|---|---|---|"

failed=0
for ((trial = 1; trial <= trials; trial++)); do
    signal=KILL
    ((trial % 2 == 0)) && signal=INT
    fresh "trial"
    # shellcheck disable=SC2046
    "$cli" get "$start" $(target trial) --connections 10 "${fast[@]}" > "$work/trial/out" 2>&1 &
    interrupt $!
    moments="$after_ms"
    task=$(find "$work/trial/home/Tasks" -name "*.tkt" 2>/dev/null | head -1)
    if [ -z "$task" ]; then
        # Interrupted before the task was written: nothing to resume, which is no fault.
        echo "| $trial | $signal | $after_ms ms | (no task yet) | | |"
        continue
    fi
    if [ "$mode" = zip ]; then
        for ((again = trial % 3; again > 0; again--)); do
            "$cli" run "$task" --mode resume "${fast[@]}" > "$work/trial/resume" 2>&1 &
            interrupt $!
            moments="$moments, $after_ms"
        done
    fi
    status=0
    "$cli" run "$task" --mode resume "${fast[@]}" > "$work/trial/resume" 2>&1 || status=$?
    echo "the archive is missing, does not test clean or has a file beside it" > "$work/trial/diff"
    if unpacked trial && diff -r -q "$work/reference/copy" "$work/trial/copy" > "$work/trial/diff" 2>&1 &&
        { [ "$status" = 0 ] || [ "$status" = 3 ]; }; then
        copy=same
    else
        copy="DIFFERENT ($(wc -l < "$work/trial/diff") lines of diff)"
        head -5 "$work/trial/diff" >&2
        failed=1
    fi
    saved=$(find "$work/trial/copy" -type f 2>/dev/null | wc -l)
    echo "| $trial | $signal | $moments ms | $status | $saved | $copy |"
done
exit $failed
