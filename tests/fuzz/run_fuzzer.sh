#!/bin/sh
# Runs one fuzzer for a bounded time from a scratch copy of its corpus.
# usage: run_fuzzer.sh <fuzzer> <corpus dir> [seconds]
set -eu
fuzzer=$(readlink -f "$1")
corpus=$(readlink -f "$2")
seconds=${3:-${QH_FUZZ_SECONDS:-30}}
[ -n "$seconds" ] || seconds=30
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
[ -d "$corpus" ] && cp -r "$corpus"/. "$work/corpus/" 2>/dev/null || true
cd "$work"
status=0
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1 || status=$?
tail -25 "$work/log"
if ls "$work/artifacts/"* >/dev/null 2>&1; then
  echo "fuzzer found a failing input:"; ls -l "$work/artifacts/"; exit 1
fi
exit $status
