#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks that the programs, the
# desktop entry and every icon size land in the standard places, and that the
# entry passes desktop-file-validate (skipped, exit 77, where it is missing).
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
status=0
expect() {
  if [ ! -e "$prefix/$1" ]; then
    echo "missing after install: $1" >&2
    status=1
  fi
}
expect bin/tesrabench
expect bin/tesrabench-cli
expect share/applications/tesrabench.desktop
for size in 16 32 48 64 128 256; do expect "share/icons/hicolor/${size}x${size}/apps/tesrabench.png"; done
expect share/icons/hicolor/scalable/apps/tesrabench.svg
[ -x "$prefix/bin/tesrabench" ] || { echo "bin/tesrabench is not executable" >&2; status=1; }
[ "$status" -eq 0 ] || exit "$status"
if ! command -v desktop-file-validate >/dev/null 2>&1; then
  echo "desktop-file-validate not found (Debian's desktop-file-utils): the entry is not validated" >&2
  exit 77
fi
desktop-file-validate "$prefix/share/applications/tesrabench.desktop"
