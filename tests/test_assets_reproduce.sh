#!/bin/sh
# The committed game assets must be exactly what the generator makes:
# regenerate into a scratch folder and compare every file byte for byte,
# in both directions (nothing missing, no stray asset, nothing different).
# The web page's icons (game/web) are the generator's desktop icons.
# usage: test_assets_reproduce.sh <assetgen binary> <repo Data folder> [web folder]
set -u
gen=$1
data=$2
web=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! "$gen" "$tmp" >"$tmp/log" 2>&1; then
    echo "assetgen failed:"; cat "$tmp/log"; exit 1
fi

fail=0
checked=0
for f in $(cd "$tmp/Data" && find . -type f | sort); do
    checked=$((checked + 1))
    if [ ! -f "$data/$f" ]; then
        echo "not committed: Data/$f"; fail=1
    elif ! cmp -s "$tmp/Data/$f" "$data/$f"; then
        echo "differs from the generator's output: Data/$f"; fail=1
    fi
done
# Other files (configuration) may live beside the assets; only stray
# pictures and sounds count as stale assets.
for f in $(cd "$data" && find ./11 -type f \( -name '*.png' -o -name '*.wav' -o -name '*.ogg' \) | sort); do
    [ -f "$tmp/Data/$f" ] || { echo "committed but not generated: Data/$f"; fail=1; }
done

# Every file the game loads must be among them.
for f in entplain ZOLTLogo icons options particles menu_back logo gfx; do
    [ -f "$tmp/Data/11/$f.png" ] || { echo "missing image $f.png"; fail=1; }
done
for f in 95 01 98 99 02 03 04 05 06; do
    [ -f "$tmp/Data/11/audio/$f.wav" ] || { echo "missing sound $f.wav"; fail=1; }
done
[ -f "$tmp/Data/11/audio/justice.ogg" ] || { echo "missing music justice.ogg"; fail=1; }

if [ -n "$web" ]; then
    if ! "$gen" --icons "$tmp/icons" >"$tmp/log" 2>&1; then
        echo "assetgen --icons failed:"; cat "$tmp/log"; exit 1
    fi
    for size in 256 512; do
        checked=$((checked + 1))
        cmp -s "$tmp/icons/${size}x${size}/apps/quillhop.png" "$web/icon-$size.png" ||
            { echo "differs from the generator's icon: game/web/icon-$size.png"; fail=1; }
    done
fi

[ $fail -eq 0 ] && echo "assets reproduce: $checked files identical"
exit $fail
