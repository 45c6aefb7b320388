# Sourced by the side-by-side scripts: installs the peer framework when it
# is missing (Debian package love, a benchmark-only tool, not a dependency
# of the game), makes a scratch folder in $out and gives both programs the
# game's allocator settings.
if ! command -v love >/dev/null 2>&1; then
    echo "installing the peer framework (Debian package love) for this comparison"
    apt-get install -y --no-install-recommends love >/dev/null
fi
out=$(mktemp -d /tmp/qh-peer-XXXXXX)
export GLIBC_TUNABLES=glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456
