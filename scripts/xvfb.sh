# Sourced: starts Xvfb on a free display unless one is usable already,
# exports DISPLAY and stops the server when the calling shell exits
# (qh_stop_xvfb does it earlier). Returns only once the server answers
# clients; fails with a message when it never does.
qh_start_xvfb() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  # The server picks a free display number itself and writes it to the
  # file, so programs starting servers at the same time cannot collide.
  local numfile n="" i
  numfile=$(mktemp)
  # -noreset: by default the server resets whenever its last client
  # leaves, and a program connecting during that reset is refused ("Failed
  # to open display"); tests open and close one window after another.
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$numfile" >/dev/null 2>&1 &
  QH_XVFB_PID=$!
  trap 'qh_stop_xvfb' EXIT
  # Up to 30 s: a loaded machine can be slow to start the server. The
  # number comes first; the socket may still not answer then.
  for i in $(seq 1 300); do
    if ! kill -0 "$QH_XVFB_PID" 2>/dev/null; then
      echo "xvfb.sh: Xvfb exited before answering" >&2
      rm -f "$numfile"
      return 1
    fi
    [ -z "$n" ] && n=$(tr -dc 0-9 <"$numfile")
    if [ -n "$n" ] && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      rm -f "$numfile"
      export DISPLAY=":$n"
      return 0
    fi
    sleep 0.1
  done
  rm -f "$numfile"
  echo "xvfb.sh: Xvfb${n:+ on :$n} did not answer xdpyinfo within 30 s" >&2
  qh_stop_xvfb
  return 1
}

qh_stop_xvfb() {
  if [ -n "${QH_XVFB_PID:-}" ]; then
    kill "$QH_XVFB_PID" 2>/dev/null || true
    wait "$QH_XVFB_PID" 2>/dev/null || true
    QH_XVFB_PID=
  fi
}
