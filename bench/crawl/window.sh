#!/usr/bin/env bash
# The same copy of the generated site made by tarvik-cli and in the main window (the address bar's
# Go, the chosen view shown during the run), one after the other, for each view in turn, several
# rounds: the wall and processor time of each, the files saved and the converted links' check.
# usage: bench/crawl/window.sh [ROUNDS] [PAGES] [BUILD_FOLDER]   (default 3, 20000, build/)
#        VIEWS="Sockets Explore" bench/crawl/window.sh ...      (default: Sockets Explore Tasks)
#        DISPLAY_MODE=offscreen bench/crawl/window.sh ...       (default xvfb: a real X server)
# The build must have the benchmarks (-DTARVIK_BUILD_BENCH=ON).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-3}
pages=${2:-20000}
build=${3:-"$here/../../build"}
views=${VIEWS:-"Sockets Explore Tasks"}
display_mode=${DISPLAY_MODE:-xvfb}
cli="$build/tarvik-cli"
window="$build/bench/window_run/window_run_bench"
[ -x "$window" ] || { echo "$window is not built (configure with -DTARVIK_BUILD_BENCH=ON)" >&2; exit 2; }
work=$(mktemp -d /tmp/tarvik-window.XXXXXX)
xvfb_pid=
trap 'kill "$nginx_pid" 2>/dev/null || true; [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT

source "$here/serve_site.sh"

if [ "$display_mode" = xvfb ]; then
    # An X server of its own: the window is painted as on a screen (offscreen painting skips the
    # server's side of it). The server picks a free display and tells its number.
    exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!"; wait)
    read -r _ xvfb_pid <&3
    read -r number <&3
    window_env=(DISPLAY=":$number" QT_QPA_PLATFORM=xcb)
else
    window_env=(QT_QPA_PLATFORM=offscreen)
fi
# The built-in browser's engine refuses to start as root in its sandbox.
[ "$(id -u)" -ne 0 ] || window_env+=(QTWEBENGINE_DISABLE_SANDBOX=1)
echo "site: $pages pages, $files files, $(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg), window on $display_mode"
echo
# The window's figures run from Go to the completion message; the whole program's (its start, the
# home page and the 3 seconds before Go included) follow in brackets.
echo "| Round | View shown | tarvik-cli wall | window wall | ratio | tarvik-cli CPU | window CPU | ratio | window repaints | files saved (cli / window) | converted links (window) | load |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"

# run NAME COMMAND...: runs the command with a fresh home and temporary folder under /usr/bin/time,
# with the word COPY in it replaced by the copy's folder; sets wall and cpu (seconds), saved (files
# in the copy) and links (check_links.py's verdict).
run() {
    local name=$1 arg
    shift
    local command=()
    for arg; do [ "$arg" = COPY ] && command+=("$work/$name/copy") || command+=("$arg"); done
    rm -rf "$work/$name"
    mkdir -p "$work/$name/home" "$work/$name/tmp" "$work/$name/copy"
    # What the previous run left for the disk is written out first.
    sync
    env TARVIK_HOME="$work/$name/home" TMPDIR="$work/$name/tmp" /usr/bin/time -f "%e %U %S" -o "$work/$name/time" \
        "${command[@]}" > "$work/$name/out" 2>&1 || true
    # (The last line: a run that saved the copy with some items not found ends with status 3.)
    read -r wall user system < <(tail -1 "$work/$name/time")
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    saved=$(find "$work/$name/copy" -type f | wc -l)
    links=$(python3 "$here/check_links.py" "$work/$name/copy" "127.0.0.1:$port" 2>> "$work/$name/links" || true)
    # The window's own figures from Go to the completion message, and its repaints.
    from_go=$(sed -n 's/^window run.*: \([0-9.]*\) s wall from Go.*/\1/p' "$work/$name/out")
    cpu_from_go=$(sed -n 's/.*, \([0-9.]*\) s processor.*/\1/p' "$work/$name/out")
    repaints=$(sed -n 's/.*, \([0-9]*\) repaints.*/\1/p' "$work/$name/out")
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for round in $(seq "$rounds"); do
    for view in $views; do
        load=$(cut -d' ' -f1 /proc/loadavg)
        run cli "$cli" get "$start" --intranet COPY --connections 10
        cli_wall=$wall cli_cpu=$cpu cli_saved=$saved
        run window env "${window_env[@]}" "$window" "$start" COPY "$view" 10
        printf '| %s | %s | %s s | %s s (%s s) | %s | %s s | %s s (%s s) | %s | %s | %s / %s | %s | %s |\n' \
            "$round" "$view" "$cli_wall" "$from_go" "$wall" "$(ratio "$from_go" "$cli_wall")" \
            "$cli_cpu" "$cpu_from_go" "$cpu" "$(ratio "$cpu_from_go" "$cli_cpu")" "$repaints" \
            "$cli_saved" "$saved" "$links" "$load"
    done
done
