#!/bin/sh
# Replays: the verifier's CPU time and the file's size for a round of ten
# minutes (36,000 updates at 60 Hz) at each speed.
#
# The rounds come from `quillhop-replay make`: its bot survives by looking
# ahead in the game's own simulation and quits through the pause menu at
# tick 36,000, so each file is a real ten-minute round (plus the end
# caption) with the bot's key changes, at 17/17/16 ms ticks. CPU time is
# the verifier's user + system time (the shell's `times` for it), the median
# of five runs; every figure is printed with the one-minute load average.
#
# usage: bench/bench_replay.sh [build/tools/quillhop-replay]
set -eu
tool=${1:-$(dirname "$0")/../build/tools/quillhop-replay}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }
for speed in 1 2 3; do
  f=$dir/ten_minutes_$speed.qhr
  made=$("$tool" make --speed "$speed" --seed "$((700 + speed))" --ticks 36000 "$f" | head -1)
  size=$(wc -c < "$f")
  runs=""
  for i in 1 2 3 4 5; do
    # The shell's own account of its finished child (user and system).
    t=$(sh -c '"$1" verify "$2" > /dev/null; times' sh "$tool" "$f" | sed -n 2p |
        awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.3f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
    runs="$runs $t"
  done
  median=$(echo $runs | tr ' ' '\n' | sort -n | sed -n 3p)
  echo "replay speed $speed: $made; file $size bytes (goal <= 8192); verify CPU median ${median} s of [${runs# }] (goal <= 1 s); load $(load)"
done
