#!/usr/bin/env bash
# Mirrors a generated site served by nginx on 127.0.0.1 with tarvik-cli and prints wall time, CPU
# time, peak memory and whether every converted link of the copy leads to a saved file.
# usage: bench/crawl/run.sh [PAGES] [BUILD_FOLDER]      (default 20000 pages, build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pages=${1:-20000}
build=${2:-"$here/../../build"}
work=$(mktemp -d /tmp/tarvik-bench.XXXXXX)
trap 'kill "$nginx_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

python3 "$here/make_site.py" "$work/site" "$pages"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
daemon off; master_process off; worker_processes 1; pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  types { text/html html; image/gif gif; image/png png; text/css css; }
  server {
    listen 127.0.0.1:$port;
    root $work/site;
    location /moved/ { rewrite ^/moved/(.*)\$ /d0/s0/\$1 redirect; }
  }
}
CONF
/usr/sbin/nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
sleep 0.5

files=$(find "$work/site" -type f | wc -l)
echo "site: $pages pages, $files files"
mkdir -p "$work/home" "$work/tmp"
/usr/bin/time -v env TARVIK_HOME="$work/home" TMPDIR="$work/tmp" \
    "$build/tarvik-cli" get "http://127.0.0.1:$port/index.html" --intranet "$work/copy" --connections 10 \
    > "$work/out.log" 2> "$work/time.log"
wall=$(grep "Elapsed (wall clock)" "$work/time.log" | awk '{print $NF}')
user=$(grep "User time" "$work/time.log" | awk '{print $NF}')
sys=$(grep "System time" "$work/time.log" | awk '{print $NF}')
rss=$(grep "Maximum resident" "$work/time.log" | awk '{print $NF}')
saved=$(find "$work/copy" -type f | wc -l)
links=$(python3 "$here/check_links.py" "$work/copy" || true)
printf '| tarvik-cli (10 connections) | %s | %ss | %s MB | %s files | %s |\n' \
    "$wall" "$(echo "$user + $sys" | bc)" "$((rss / 1024))" "$saved" "$links"
