#!/bin/sh
# Side-by-side run of bench_scenes and the same scenes through another 2D
# framework (bench/peer, Debian package `love`, installed here on demand:
# a benchmark-only tool, not a dependency of the game). Both programs run
# in turn, one round each, ROUNDS times, on the same X display with the
# same allocator settings; per round and scene the ratio engine / peer of
# the round medians is taken, and the median ratio printed.
#
# Usage: bench/compare_peer.sh <build-dir> [rounds] [frames]
# Needs DISPLAY (xvfb-run -a bench/compare_peer.sh build).
set -eu
build=${1:?build dir}
rounds=${2:-6}
frames=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/peer_setup.sh"
i=1
while [ "$i" -le "$rounds" ]; do
    "$build/bench/bench_scenes" 1 "$frames" "$out" >"$out/engine.$i" 2>&1
    love "$here/peer" "$out" 1 "$frames" >"$out/peer.$i" 2>&1
    i=$((i + 1))
done
# Peak memory of the peer running only the menu mix.
love "$here/peer" "$out" 1 "$frames" menu >"$out/peer.menu" 2>&1
python3 - "$out" "$rounds" <<'PY'
import re, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
def rows(path):
    d = {}
    for line in open(path):
        m = re.match(r"round \d+ (\S+)\s+(ms|cpu%)\s+([\d.]+)", line)
        if m: d[m.group(1)] = (m.group(2), float(m.group(3)))
    return d
def load(path):
    m = re.search(r"load average ([\d.]+) before, ([\d.]+) after", open(path).read())
    return (float(m.group(1)), float(m.group(2))) if m else (0, 0)
ratios, eng, peer, loads = {}, {}, {}, []
for i in range(1, rounds + 1):
    e, p = rows(f"{out}/engine.{i}"), rows(f"{out}/peer.{i}")
    loads += list(load(f"{out}/engine.{i}")) + list(load(f"{out}/peer.{i}"))
    for k in e:
        if k in p and p[k][1] > 0:
            ratios.setdefault(k, []).append(e[k][1] / p[k][1])
            eng.setdefault(k, []).append(e[k][1]); peer.setdefault(k, []).append(p[k][1])
ver = open(f"{out}/peer.1").readline().strip()
print(f"{rounds} interleaved rounds; {ver}")
print(f"load average during the run: {min(loads):.2f} to {max(loads):.2f}")
print(f"{'scene':14} {'unit':5} {'engine':>9} {'peer':>9} {'ratio':>7}  (medians; ratio = median of per-round ratios)")
for k in ratios:
    unit = "cpu%" if k.endswith("60hz") else "ms"
    print(f"{k:14} {unit:5} {statistics.median(eng[k]):9.2f} {statistics.median(peer[k]):9.2f} {statistics.median(ratios[k]):7.2f}")
m = re.search(r"peak resident memory ([\d.]+) MiB", open(f"{out}/peer.menu").read())
if m: print(f"peer peak resident memory, menu mix only: {m.group(1)} MiB")
PY
echo "raw output in $out"
