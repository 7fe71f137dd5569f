#!/usr/bin/env bash
# Pictures of the main window's views at 1024x768 for docs/screenshots/: the program runs under
# its own X server with a home of its own, copies a small fixture site served by nginx on
# 127.0.0.1, and each view is shown in turn.
# Usage: scripts/screenshots.sh [build-folder]   (needs Xvfb, xdotool, ImageMagick and nginx)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
out="$here/docs/screenshots"
mkdir -p "$out"
work=$(mktemp -d /tmp/tk-shots.XXXXXX)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# The fixture site.
mkdir -p "$work/site/docs" "$work/home" "$work/tmp" "$work/runtime" "$work/nginx"
chmod 700 "$work/runtime"
cat > "$work/site/index.html" <<'HTML'
<html><head><title>Fixture Garden</title></head><body><h1>Fixture Garden</h1>
<p><a href="docs/roses.html">Roses</a> <a href="docs/tulips.html">Tulips</a> <a href="missing.html">Missing</a></p>
<img src="dot.gif"></body></html>
HTML
for f in roses tulips; do
    printf '<html><head><title>%s</title></head><body><a href="../index.html">home</a></body></html>\n' "$f" > "$work/site/docs/$f.html"
done
printf 'GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;' > "$work/site/dot.gif"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$work/nginx/nginx.conf" <<CONF
daemon off; master_process off; worker_processes 1; pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http { access_log off; client_body_temp_path $work/nginx; proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx; uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  types { text/html html; image/gif gif; }
  server { listen 127.0.0.1:$port; root $work/site; } }
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" & pids+=($!)

export HOME="$work/home" TARVIK_HOME="$work/home/" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" TZ=UTC
# The views are shown one by one through this file (see ScriptedViews); the maker's pages are
# asked of a closed port on this machine, never of the network.
export TARVIK_SCRIPT_VIEWS="$work/views" TARVIK_ENDPOINT_BASE="http://127.0.0.1:9"
# The built-in browser's engine refuses its sandbox to root.
export QTWEBENGINE_DISABLE_SANDBOX=1
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp & pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"

# The home is made by a first start of the command-line program; the window fills the screen.
"$build/tarvik-cli" settings > /dev/null
cat >> "$work/home/Registry.reg" <<'REG'

[HKEY_CURRENT_USER\Software\Quenby\Tarvik\Settings\FormTarvik]
"Left"="0"
"Top"="0"
"Width"="1024"
"Height"="768"
REG

wait_window() { # title → id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1) && [ -n "$id" ] && { echo "$id"; return; }
        sleep 0.2
    done
    echo "no window: $1" >&2; return 1
}
shot() { sleep 1; import -window root "$out/$1.png"; echo "docs/screenshots/$1.png"; }

"$build/tarvik" "http://127.0.0.1:$port/index.html" & pids+=($!)
dialog=$(wait_window "Auto-Tarvik")
shot auto-dialog
xdotool windowfocus --sync "$dialog" key space
main=$(wait_window "Tarvik 2.50")
# The run ends with its completion message (a second window of the program's title).
for _ in $(seq 150); do
    [ "$(xdotool search --onlyvisible --name '^Tarvik 2.50$' | wc -l)" -ge 2 ] && break
    sleep 0.2
done
shot completed-message
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^Tarvik 2.50$' | tail -1)" key Return
sleep 0.5

# Each view by the name of its page; the program shows it and says so in the ".shown" file.
show_view() {
    rm -f "$work/views.shown"
    echo "$1" > "$work/views"
    for _ in $(seq 50); do
        [ "$(cat "$work/views.shown" 2>/dev/null)" = "$1" ] && return
        sleep 0.1
    done
    echo "the program did not show $1" >&2; return 1
}
show_view tvIntranet
# The copy in the built-in browser: the task selected in the task list, then the Task menu's
# Browse, Offline, Integrated Browser.
show_view lvTasks
xdotool windowfocus --sync "$main" key --clearmodifiers space alt+t b o b
sleep 2
for view in Tasks Properties Browse Sockets Explore Home; do
    show_view "ts$view"
    shot "view-$(echo "$view" | tr '[:upper:]' '[:lower:]')"
done
cp "$out/view-tasks.png" "$out/main-window.png"
echo "docs/screenshots/main-window.png"

# The archive views: an archive of the copy, handed to the running window by a second start, fills
# the "Zips" tree and the "Properties" list.
python3 - "$work/home/My Intranet" "$work/Fixture Garden.zip" <<'PY'
import os, sys, zipfile
root, archive = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
    for folder, _, files in os.walk(root):
        for name in sorted(files):
            path = os.path.join(folder, name)
            z.write(path, os.path.relpath(path, root))
PY
"$build/tarvik" "$work/Fixture Garden.zip"
sleep 1
shot main-window-archive
