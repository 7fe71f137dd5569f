# Sourced by the crawl benchmarks: generates the site of $pages pages into $work/site and serves
# it with nginx on a free port of 127.0.0.1. Sets $port, $start (the start page's address),
# $nginx_pid and $files; the caller's EXIT trap stops nginx.
python3 "$here/make_site.py" "$work/site" "$pages"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx"
cat > "$work/nginx/nginx.conf" <<CONF
daemon off; master_process off; worker_processes 1; pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  ${GZIP:+gzip on; gzip_types text/css;}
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
start="http://127.0.0.1:$port/index.html"
files=$(find "$work/site" -type f | wc -l)
