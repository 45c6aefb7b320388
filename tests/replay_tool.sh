#!/bin/sh
# quillhop-replay as the score service runs it: "make" writes rounds that
# "verify" confirms with the same two lines; refused files give exit 2,
# nothing on stdout and one "Replay: [FILE] ..." line on stderr.
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

for speed in 1 2 3; do
  f=$dir/round_$speed.qhr
  "$tool" make --speed $speed --seed 4$speed --ticks 2000 "$f" > "$dir/made" || fail "make speed $speed"
  "$tool" verify "$f" > "$dir/verified" 2> "$dir/err" || fail "verify speed $speed: $(cat "$dir/err")"
  cmp -s "$dir/made" "$dir/verified" || fail "speed $speed: made [$(cat "$dir/made")] verified [$(cat "$dir/verified")]"
  grep -qx "score [0-9]* ticks [0-9]*" "$dir/verified" || fail "first line: $(cat "$dir/verified")"
  grep -qx "speed $speed seed [^ ]* version 1" "$dir/verified" || fail "second line: $(cat "$dir/verified")"
  [ -s "$dir/err" ] && fail "verify wrote to stderr: $(cat "$dir/err")"
done

# Refusals: (name, file, a word of the reason)
good=$dir/round_2.qhr
head -c 60 "$good" > "$dir/truncated.qhr"
"$tool" make --speed 2 --seed 9 --ms 5 "$dir/slow.qhr" > /dev/null || fail "make slow"
head -c 1100000 /dev/zero > "$dir/huge.qhr"
printf 'score 1000000 ticks 1\n' > "$dir/text.qhr"
for case in "truncated.qhr truncated" "slow.qhr implausible" "huge.qhr large" "text.qhr replay" "missing.qhr such"; do
  set -- $case
  "$tool" verify "$dir/$1" > "$dir/out" 2> "$dir/err"
  rc=$?
  [ $rc -eq 2 ] || fail "$1: exit $rc"
  [ -s "$dir/out" ] && fail "$1: stdout not empty: $(cat "$dir/out")"
  [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "$1: stderr: $(cat "$dir/err")"
  grep -q "^Replay: \[$dir/$1\] .*$2" "$dir/err" || fail "$1: $(cat "$dir/err")"
done

"$tool" verify > /dev/null 2>&1; [ $? -eq 1 ] || fail "usage exit"
"$tool" make --speed 4 --seed 1 "$dir/x.qhr" > /dev/null 2>&1; [ $? -eq 1 ] || fail "speed 4 accepted"
echo "replay tool: ok"
