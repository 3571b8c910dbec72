#!/usr/bin/env bash
# Builds the image tool the program carries: ImageMagick's magick.exe for
# x86_64 Windows, linked statically with exactly the codecs the program uses
# (JPEG, PNG, WebP, BMP, with zlib and lcms2), from the tarballs pinned in
# sources.txt.
#
#   build.sh [q8|q16|q16hdri]    (default: q16hdri)
#
# Prints the path of the built magick.exe on its last line. The result is
# kept in a cache outside the clone, keyed by a hash of this recipe, so it is
# built again only when the recipe changes:
#   $TIRVO_CACHE_DIR, else ${XDG_CACHE_HOME:-$HOME/.cache}/tirvo
# Needs what scripts/setup.sh installs (the mingw-w64 posix toolchain, nasm,
# cmake, make, curl, xz-utils, pkg-config, patch).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
quantum="${1:-q16hdri}"
case "$quantum" in
  q8) depth=8 hdri=--disable-hdri ;;
  q16) depth=16 hdri=--disable-hdri ;;
  q16hdri) depth=16 hdri=--enable-hdri ;;
  *) echo "build.sh: unknown quantum '$quantum' (q8, q16 or q16hdri)" >&2; exit 2 ;;
esac

host=x86_64-w64-mingw32
cc="$host-gcc-posix"
cache="${TIRVO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tirvo}/imagemagick"
# The recipe is this script, the list of sources and the patches. The codecs
# are shared by the quantum depths, and built again only when their part of
# the recipe changes.
recipe_key="$(cat "$here/build.sh" "$here/sources.txt" "$here"/patches/*.patch | sha256sum | cut -c1-16)"
deps_key="$( (sed -n '/^build_deps() {/,/^}/p' "$here/build.sh"; cat "$here/sources.txt") | sha256sum | cut -c1-16)"
deps="$cache/deps-$deps_key"
tool_dir="$cache/magick-$quantum-$recipe_key"
tool="$tool_dir/magick.exe"

if [[ -f "$tool" ]]; then
  echo "$tool"
  exit 0
fi

mkdir -p "$cache/sources"
# One build at a time in a cache: a second one waits, then finds the tool.
exec 9>"$cache/.lock"
flock 9
if [[ -f "$tool" ]]; then
  echo "$tool"
  exit 0
fi

jobs="$(nproc)"

# Fetches a tarball by its name from Debian's pool (the main archive, else the
# security archive) unless the cache holds it, and checks its hash.
fetch() {
  local name="$1" folder="$2" file="$3" sha="$4" path="$cache/sources/$3"
  if [[ -f "$path" ]] && echo "$sha  $path" | sha256sum -c --status; then
    return
  fi
  rm -f "$path" "$path.part"
  local base ok=""
  for base in http://deb.debian.org/debian/pool http://deb.debian.org/debian-security/pool/updates; do
    if curl -sSfL --retry 3 -o "$path.part" "$base/$folder/${file//+/%2b}"; then ok=1; break; fi
  done
  if [[ -z "$ok" ]]; then
    echo "build.sh: the source tarball of $name ($file) could not be fetched from Debian's package pool" >&2
    exit 1
  fi
  if ! echo "$sha  $path.part" | sha256sum -c --status; then
    echo "build.sh: the source tarball of $name ($file) has sha256 $(sha256sum "$path.part" | cut -c1-64), expected $sha" >&2
    rm -f "$path.part"
    exit 1
  fi
  mv "$path.part" "$path"
}

declare -A tarball
while read -r name folder file sha; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  fetch "$name" "$folder" "$file" "$sha"
  tarball[$name]="$cache/sources/$file"
done <"$here/sources.txt"

work="$(mktemp -d "$cache/work.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Unpacks a tarball into the work folder and prints the folder it made.
unpack() {
  local dir="$work/$1"
  mkdir -p "$dir"
  tar -xf "${tarball[$1]}" -C "$dir" --strip-components=1
  echo "$dir"
}

build_deps() {
  local prefix="$work/deps" src
  mkdir -p "$prefix"
  echo "build.sh: building the codecs into $deps" >&2

  src="$(unpack zlib)"
  (cd "$src" && CHOST=$host CC="$cc" AR="$host-ar" RANLIB="$host-ranlib" CFLAGS=-O2 \
    ./configure --static --prefix="$prefix" && make -j"$jobs" libz.a && make install) >"$work/zlib.log" 2>&1 ||
    { tail -40 "$work/zlib.log" >&2; exit 1; }

  src="$(unpack libjpeg-turbo)"
  cat >"$work/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
# The SIMD code is chosen by this name, not by x86_64.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
  (cmake -S "$src" -B "$src/out" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm &&
    cmake --build "$src/out" -j"$jobs" && cmake --install "$src/out") >"$work/jpeg.log" 2>&1 ||
    { tail -40 "$work/jpeg.log" >&2; exit 1; }

  local flags=(--host=$host --prefix="$prefix" --disable-shared --enable-static
    CC="$cc" CFLAGS=-O2 CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib")

  src="$(unpack libpng)"
  (cd "$src" && ./configure "${flags[@]}" --disable-tools && make -j"$jobs" && make install) \
    >"$work/png.log" 2>&1 || { tail -40 "$work/png.log" >&2; exit 1; }

  src="$(unpack libwebp)"
  (cd "$src" && ./configure "${flags[@]}" --disable-gl --disable-sdl --disable-png --disable-jpeg \
    --disable-tiff --disable-gif --disable-wic --enable-libwebpmux --enable-libwebpdemux &&
    make -j"$jobs" && make install) >"$work/webp.log" 2>&1 || { tail -40 "$work/webp.log" >&2; exit 1; }

  src="$(unpack lcms2)"
  (cd "$src" && ./configure "${flags[@]}" --without-jpeg --without-tiff && make -j"$jobs" && make install) \
    >"$work/lcms2.log" 2>&1 || { tail -40 "$work/lcms2.log" >&2; exit 1; }

  # Libtool's archives name the folder they were installed in, which is
  # moved below; the libraries are found through pkg-config instead.
  rm -f "$prefix"/lib/*.la
  rm -rf "$deps"
  mv "$prefix" "$deps"
}

[[ -d "$deps" ]] || build_deps

echo "build.sh: building ImageMagick ($quantum) into $tool_dir" >&2
src="$(unpack imagemagick)"
for p in "$here"/patches/*.patch; do
  patch -d "$src" -p1 --quiet <"$p" || { echo "build.sh: $(basename "$p") does not apply" >&2; exit 1; }
done
# Only the codecs above; no modules, X, fonts, OpenCL, OpenMP, Ghostscript,
# distributed pixel cache or other delegates; _LIB says the library is linked
# statically, which keeps Windows builds from loading coder modules. The
# patches (patches/) hold what configure cannot switch off.
# --disable-installed makes the
# tool look for its configuration (policy.xml) beside itself;
# --enable-zero-configuration would ignore policy.xml altogether.
(cd "$src" && PKG_CONFIG="pkg-config --static" PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" \
  ./configure --host=$host --prefix="$work/stage" CC="$cc" CXX="$host-g++-posix" CFLAGS=-O2 \
  CPPFLAGS="-I$deps/include -D_LIB" LDFLAGS="-L$deps/lib" \
  --disable-shared --enable-static --without-modules --disable-installed \
  --with-quantum-depth=$depth $hdri \
  --disable-openmp --disable-opencl --disable-dpc --disable-cipher --disable-docs --disable-deprecated \
  --without-magick-plus-plus --without-perl --without-x --without-gdi32 \
  --with-jpeg --with-png --with-webp --with-zlib --with-lcms \
  --without-bzlib --without-zip --without-zstd --without-lzma --without-xml --without-djvu \
  --without-fontconfig --without-freetype --without-raqm --without-pango --without-gslib --without-gvc \
  --without-rsvg --without-wmf --without-heic --without-jbig --without-jxl --without-openjp2 --without-lqr \
  --without-openexr --without-raw --without-tiff --without-dmr --without-fftw --without-flif --without-fpx \
  --without-uhdr --without-autotrace --without-dps &&
  make -j"$jobs" LDFLAGS="-L$deps/lib -all-static") >"$work/magick.log" 2>&1 ||
  { tail -60 "$work/magick.log" >&2; exit 1; }

mkdir -p "$work/tool"
"$host-strip" -o "$work/tool/magick.exe" "$src/utilities/magick.exe"
rm -rf "$tool_dir"
mv "$work/tool" "$tool_dir"
echo "$tool"
