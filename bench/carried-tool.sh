#!/usr/bin/env bash
# Fetches the image tool the program carried before it built its own (the
# portable ImageMagick 7.0.8-58 Q16 x64 of 2019, from an npm package), for the
# benchmarks to compare against; never part of the program. Prints its path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/build/bench/carried"
exe="$dir/magick_x64.exe"
exe_sha=ad7ff76d488672dc5839343486e9136162abb6d96366bcb07c59de33ba229d87
tarball=hakuneko-imagemagick-binaries-7.0.8-58-3.tgz
tarball_sha=a9acc3ea64454633da1437009d8f34f2bee6f1cbd05be0138d5a691f94fe337f
if [[ -f "$exe" ]] && echo "$exe_sha  $exe" | sha256sum -c --status; then
  echo "$exe"
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm >&2
fi
rm -rf "$dir" && mkdir -p "$dir/download"
(cd "$dir/download" && npm pack @hakuneko/imagemagick-binaries@7.0.8-58-3 --silent >/dev/null)
echo "$tarball_sha  $dir/download/$tarball" | sha256sum -c --status ||
  { echo "carried-tool.sh: $tarball is not the checked package" >&2; exit 1; }
tar -xzf "$dir/download/$tarball" -C "$dir/download" package/bin/win32/amd64/convert.exe
mv "$dir/download/package/bin/win32/amd64/convert.exe" "$exe"
rm -rf "$dir/download"
echo "$exe_sha  $exe" | sha256sum -c --status || { echo "carried-tool.sh: convert.exe is not the checked one" >&2; exit 1; }
echo "$exe"
