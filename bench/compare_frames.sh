#!/bin/sh
# Side-by-side replay of the game's own frames: bench_frames runs the game
# through its screens, records every frame's draw list and replays the
# lists through the engine's render step; the peer framework (bench/peer,
# argument "frames") replays the lists of the first round the same way.
# Both run in turn, ROUNDS times, on the same display with the same
# allocator settings; per screen the median of the per-round ratios of
# the replay medians (engine / peer) is printed, with the engine's live
# figures of every round. Both then draw each screen's recorded frames at
# 60 a second, paced as a game's loop is, and the process CPU of each is
# printed (the engine's also with only the frames' leading full-surface
# layers and with nothing drawn).
#
# Usage: bench/compare_frames.sh <build-dir> [window|full] [rounds] [seconds] [render-size]
# Needs DISPLAY; for 1920 x 1080 full screen an Xvfb started with
# -screen 0 1920x1080x24.
set -eu
build=${1:?build dir}
shape=${2:-window}
rounds=${3:-3}
seconds=${4:-3}
size=${5:-0}
paced=$seconds
[ "$paced" -gt 3 ] 2>/dev/null && paced=3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/peer_setup.sh"
full=""
[ "$shape" = full ] && full=fullscreen
i=1
while [ "$i" -le "$rounds" ]; do
    lists=""
    [ "$i" -eq 1 ] && lists="$out/lists"
    "$build/bench/bench_frames" "$shape" "$seconds" "$size" $lists >"$out/engine.$i" 2>&1
    love "$here/peer" frames "$out/lists" 3 "${full:-window}" "$paced" >"$out/peer.$i" 2>&1
    i=$((i + 1))
done
python3 - "$out" "$rounds" <<'PY'
import re, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
num = r"([\d.]+)"
def engine(path):
    d, live = {}, {}
    for line in open(path):
        m = re.match(r"(\S+)\s+%s\s+%s ms\s+%s\s+%s \|\s+%s\s+%s ms\s+%s ms\s+%s ms" % ((num,) * 8), line)
        if m:
            d[m.group(1)] = float(m.group(7)), float(m.group(9))
            live[m.group(1)] = tuple(float(m.group(k)) for k in (2, 3, 4, 5))
    return d, live
def peer(path):
    d = {}
    for line in open(path):
        m = re.match(r"replay (\S+)\s+median\s+%s ms\s+p90\s+%s ms\s+p99\s+%s ms" % ((num,) * 3), line)
        if m: d[m.group(1)] = float(m.group(1 + 1)), float(m.group(4))
    return d
def paced_engine(path):
    d = {}
    for line in open(path):
        m = re.match(r"(\S+)\s+%s%%\s+%s%%\s+%s%%\s+(\d+)$" % ((num,) * 3), line)
        if m: d[m.group(1)] = tuple(float(m.group(k)) for k in (2, 3, 4, 5))
    return d
def paced_peer(path):
    d = {}
    for line in open(path):
        m = re.match(r"paced (\S+)\s+cpu\s+%s %%" % num, line)
        if m: d[m.group(1)] = float(m.group(2))
    return d
def loads(path):
    return [float(x) for x in re.findall(r"load average ([\d.]+)", open(path).read())] + \
           [float(x) for x in re.findall(r"([\d.]+) after", open(path).read())]
ratios, eng, per, p99, lv, ld = {}, {}, {}, {}, {}, []
pe, pp = {}, {}
for i in range(1, rounds + 1):
    e, live = engine(f"{out}/engine.{i}")
    p = peer(f"{out}/peer.{i}")
    ld += loads(f"{out}/engine.{i}") + loads(f"{out}/peer.{i}")
    for k, v in paced_engine(f"{out}/engine.{i}").items(): pe.setdefault(k, []).append(v)
    for k, v in paced_peer(f"{out}/peer.{i}").items(): pp.setdefault(k, []).append(v)
    for k in e:
        lv.setdefault(k, []).append(live[k])
        if k in p and p[k][0] > 0:
            ratios.setdefault(k, []).append(e[k][0] / p[k][0])
            eng.setdefault(k, []).append(e[k][0]); per.setdefault(k, []).append(p[k][0])
            p99.setdefault(k, []).append(e[k][1])
head = open(f"{out}/engine.1").read()
m = re.search(r"^bench_frames: .*$", head, re.M)
print(m.group(0) if m else "bench_frames: no figures (see the raw output)")
print(open(f"{out}/peer.1").readline().strip())
print(f"{rounds} interleaved rounds; load average during the run: {min(ld or [0]):.2f} to {max(ld or [0]):.2f}")
print(f"{'screen':11} {'engine':>9} {'p99':>9} {'peer':>9} {'ratio':>6} | live (median of rounds): {'fps':>5} {'p99 gap':>8} {'late/min':>8} {'cpu %':>6}")
for k in ratios:
    l = [statistics.median(v[j] for v in lv[k]) for j in range(4)]
    print(f"{k:11} {statistics.median(eng[k]):6.2f} ms {statistics.median(p99[k]):6.2f} ms {statistics.median(per[k]):6.2f} ms "
          f"{statistics.median(ratios[k]):6.2f} | {'':24} {l[0]:5.1f} {l[1]:5.1f} ms {l[2]:8.1f} {l[3]:6.1f}")
if pe:
    print(f"paced at 60 Hz, process CPU % of one core (median of rounds): engine drawing everything, only its leading")
    print(f"full-surface layers, nothing (clear and swap); the peer drawing everything")
    print(f"{'screen':11} {'engine':>7} {'layers':>7} {'nothing':>7} {'peer':>7} {'ratio':>6} {'layers':>6}")
    for k in pe:
        e = [statistics.median(v[j] for v in pe[k]) for j in range(4)]
        p = statistics.median(pp[k]) if k in pp else 0
        print(f"{k:11} {e[0]:6.1f}% {e[1]:6.1f}% {e[2]:6.1f}% {p:6.1f}% {e[0] / p if p else 0:6.2f} {int(e[3]):6d}")
PY
echo "raw output in $out"
