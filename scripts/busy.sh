# Sourced: a loaded machine on demand. qh_start_busy N starts N busy loops
# (each keeps one core busy); qh_stop_busy ends them, by their pids.
# ./test does this for its test run when QH_BUSY=N is set.
qh_start_busy() {
  QH_BUSY_PIDS=""
  local i
  for i in $(seq 1 "${1:-0}"); do
    ( while :; do :; done ) &
    QH_BUSY_PIDS="$QH_BUSY_PIDS $!"
  done
  if [ -n "$QH_BUSY_PIDS" ]; then echo "== $1 busy loop(s) running, pids$QH_BUSY_PIDS"; fi
}

qh_stop_busy() {
  local p
  for p in ${QH_BUSY_PIDS:-}; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  QH_BUSY_PIDS=""
}
