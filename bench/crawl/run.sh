#!/usr/bin/env bash
# Mirrors a generated site served by nginx on 127.0.0.1 with tarvik-cli and, side by side, with the
# other mirroring tools that are installed (wget, wget2, httrack), and prints for each the wall time,
# CPU time, peak memory, files saved and whether every converted link of the copy leads to a saved
# file.
# usage: bench/crawl/run.sh [PAGES] [BUILD_FOLDER]      (default 20000 pages, build/)
#        TOOLS="tarvik wget" bench/crawl/run.sh ...      (only these tools; "requests" adds the
#                                                        bare HEAD and GET of every file,
#                                                        "tarvik-fast" Tarvik's fast protocol)
#        GZIP=1 bench/crawl/run.sh ...                   (nginx codes pages for whoever asks)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pages=${1:-20000}
build=${2:-"$here/../../build"}
tools=${TOOLS:-"tarvik tarvik-fast wget wget2 httrack"}
work=$(mktemp -d /tmp/tarvik-bench.XXXXXX)
trap 'kill "$nginx_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$here/serve_site.sh"
echo "site: $pages pages, $files files, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg), gzip ${GZIP:-off}"
echo
echo "| Tool | Wall time | CPU (user + system) | nginx CPU | Peak memory | Files saved | Converted links |"
echo "|---|---|---|---|---|---|---|"

# The processor time nginx (one process) has had so far, in milliseconds: what serving a tool
# costs the machine, which shares its two processors with the tool.
nginx_ms() { echo $(($(cut -d' ' -f1 "/proc/$nginx_pid/schedstat") / 1000000)); }
# served_since MS: nginx's processor time since nginx_ms gave MS, in seconds.
served_since() { awk -v ms=$(($(nginx_ms) - $1)) 'BEGIN { printf "%.2f", ms / 1000 }'; }

# time_cells TIME_FILE NGINX_SECONDS: the wall time, CPU, nginx CPU and peak memory cells of a table
# row, from the output of /usr/bin/time -v.
time_cells() {
    local f=$1
    printf '%s | %ss | %s s | %s MB' \
        "$(grep "Elapsed (wall clock)" "$f" | awk '{print $NF}')" \
        "$(echo "$(grep "User time" "$f" | awk '{print $NF}') + $(grep "System time" "$f" | awk '{print $NF}')" | bc)" \
        "$2" "$(echo "scale=1; $(grep "Maximum resident" "$f" | awk '{print $NF}') / 1024" | bc)"
}

# measure LABEL COPY_FOLDER COMMAND...: runs the command under /usr/bin/time and prints a table row.
measure() {
    local label=$1 copy=$2
    shift 2
    mkdir -p "$copy"
    # What the site's generation or the previous tool left for the disk is written out first,
    # so that no tool's time includes another's writing.
    sync
    local served saved links
    served=$(nginx_ms)
    /usr/bin/time -v "$@" > "$copy.out" 2> "$copy.time" || true
    served=$(served_since "$served")
    # Tools' own bookkeeping (logs, caches) is not part of the copy.
    saved=$(find "$copy" -type f -not -path "*/hts-cache/*" -not -name "hts-log.txt" | wc -l)
    links=$(python3 "$here/check_links.py" "$copy" "127.0.0.1:$port" 2>> "$copy.links" || true)
    printf '| %s | %s | %s | %s |\n' "$label" "$(time_cells "$copy.time" "$served")" "$saved" "$links"
}

have() { command -v "$1" > /dev/null; }

for tool in $tools; do
    case $tool in
    tarvik)
        mkdir -p "$work/home" "$work/tmp"
        measure "tarvik-cli get (10 connections)" "$work/copy-tarvik" \
            env TARVIK_HOME="$work/home" TMPDIR="$work/tmp" \
            "$build/tarvik-cli" get "$start" --intranet "$work/copy-tarvik" --connections 10
        ;;
    tarvik-fast)
        mkdir -p "$work/home-fast" "$work/tmp-fast"
        measure "tarvik-cli get --fast (10 connections)" "$work/copy-tarvik-fast" \
            env TARVIK_HOME="$work/home-fast" TMPDIR="$work/tmp-fast" \
            "$build/tarvik-cli" get "$start" --intranet "$work/copy-tarvik-fast" --connections 10 --fast
        ;;
    wget)
        have wget || { echo "| wget | not installed | | | | | |"; continue; }
        measure "wget -r -l inf -p -k -E" "$work/copy-wget" \
            wget -q -r -l inf -p -k -E -P "$work/copy-wget" "$start"
        ;;
    wget2)
        have wget2 || { echo "| wget2 | not installed | | | | | |"; continue; }
        measure "wget2 -r -l inf -p -k -E (10 threads)" "$work/copy-wget2" \
            wget2 -q --progress=none -r -l inf -p -k -E --max-threads=10 -P "$work/copy-wget2" "$start"
        ;;
    httrack)
        have httrack || { echo "| httrack | not installed | | | | | |"; continue; }
        measure "httrack -c10 -%c0 -A0 (limits lifted)" "$work/copy-httrack" \
            httrack "$start" -O "$work/copy-httrack" -q -c10 -%c0 -A0 --disable-security-limits -s0
        ;;
    requests)
        # Not a mirror: the HEAD and GET of every file of the site, dropped as they arrive.
        have g++ || { echo "| requests only | g++ not installed | | | | | |"; continue; }
        g++ -O2 -pthread -o "$work/requests_only" "$here/requests_only.cpp"
        (cd "$work/site" && find . -type f | sed 's|^\.||') > "$work/paths"
        sync
        served=$(nginx_ms)
        /usr/bin/time -v "$work/requests_only" "$port" 10 < "$work/paths" 2> "$work/requests.time"
        served=$(served_since "$served")
        printf '| requests only: HEAD and GET of every file, 10 threads, nothing saved | %s | | |\n' \
            "$(time_cells "$work/requests.time" "$served")"
        ;;
    *) echo "unknown tool: $tool" >&2 ;;
    esac
done
for f in "$work"/copy-*.links; do
    [ -s "$f" ] && { echo; echo "${f##*/}:"; head -5 "$f"; }
done
true
