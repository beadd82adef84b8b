#!/usr/bin/env bash
# Builds the libraries Plenvor links for 64-bit Windows, from Debian's own sources (apt-get
# source), with MinGW-w64's posix-thread compilers, into a prefix outside the repository.
#
#   PLENVOR_WIN_PREFIX  where the libraries go      (default /opt/plenvor-win64)
#   PLENVOR_WIN_WORK    sources, build trees, logs  (default ~/.cache/plenvor-win64)
#   PLENVOR_WIN_JOBS    parallel compile jobs       (default 2)
#
# Everything is built static: plenvor.exe and plenvor-compose.exe then carry their libraries
# inside, the zip holds no DLL whose version could clash with another program's copy on PATH,
# and the toolchain already links MinGW's own runtime statically.
#
# The prefix's plenvor-deps.stamp names every library and its Debian version; when it matches
# this script, nothing is done. Each library is stamped when it is installed, so a run after a
# failure starts at the first unfinished one (its build tree is kept, so a long build resumes
# where it stopped). Arguments, if any, name the only steps to build (for a first long Qt run).
# Run as root: it installs the Debian packages it needs and adds a deb-src entry.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${PLENVOR_WIN_PREFIX:-/opt/plenvor-win64}
work=${PLENVOR_WIN_WORK:-$HOME/.cache/plenvor-win64}
jobs=${PLENVOR_WIN_JOBS:-2}
toolchain="$root/cmake/mingw-w64.cmake"
host=x86_64-w64-mingw32
# Bumped whenever a step's options change, so an old prefix is rebuilt.
recipe=1

# step  Debian source package  version (as in bookworm and its security updates)
steps=(
  "freetype      freetype       2.12.1+dfsg-5+deb12u4"
  "harfbuzz      harfbuzz       6.0.0+dfsg-3"
  "libjpeg-turbo libjpeg-turbo  1:2.1.5-2"
  "libpng        libpng1.6      1.6.39-2+deb12u5"
  "qtbase        qt6-base       6.4.2+dfsg-10"
  "jbig2dec      jbig2dec       0.19-3"
  "openjpeg      openjpeg2      2.5.0-2+deb12u3"
  "mupdf         mupdf          1.21.1+ds2-1+deb12u1"
  "libdeflate    libdeflate     1.14-1"
  "opencv        opencv         4.6.0+dfsg-12"
  "zxing-cpp     zxing-cpp      1.4.0-3"
)
# A step's own recipe, bumped when only its options change, so that only it is rebuilt.
declare -A step_recipe=([qtbase]=2)
# Steps the programs can do without: when one cannot be fetched or built, the others still make
# a usable prefix (the Windows build then goes without that feature and says so), and the stamp
# leaves the step out, so the next run tries it again.
declare -A optional_step=([zxing-cpp]="QR codes on invoices")
missing_optional=()
# zlib comes built from Debian's libz-mingw-w64-dev package.
zlib_version=1:1.2.13+dfsg-1

say() { echo "build-windows-deps: $*"; }
die() { echo "build-windows-deps: $*" >&2; exit 1; }

stamp_text() {
  echo "recipe $recipe"
  echo "zlib $zlib_version (libz-mingw-w64-dev)"
  local s
  for s in "${steps[@]}"; do
    read -r name pkg version <<<"$s"
    [[ " ${missing_optional[*]} " == *" $name "* ]] && continue
    echo "$name $version${step_recipe[$name]:+ recipe ${step_recipe[$name]}}"
  done
}

say "prefix $prefix (PLENVOR_WIN_PREFIX), work folder $work (PLENVOR_WIN_WORK)"
if [ $# -eq 0 ] && [ -f "$prefix/plenvor-deps.stamp" ] &&
  [ "$(cat "$prefix/plenvor-deps.stamp")" = "$(stamp_text)" ]; then
  say "up to date"
  exit 0
fi

# --- Debian packages and the source archive -------------------------------------------------
need=(dpkg-dev cmake ninja-build make patch perl python3 nasm pkg-config
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev qt6-base-dev qt6-base-dev-tools
  afdko-bin fonts-urw-base35 fonts-droid-fallback)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
src_list=/etc/apt/sources.list.d/plenvor-deb-src.sources
if [ ! -f "$src_list" ]; then
  # The deb-src twin of every archive the machine already installs from.
  say "adding $src_list"
  python3 - "$src_list" <<'EOF' || die "step apt-sources: cannot write the deb-src entry"
import glob, re, sys
out = []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for para in open(path).read().split("\n\n"):
        fields = dict(re.findall(r"^(Types|URIs|Suites|Components|Signed-By):\s*(.*)$", para, re.M))
        if "deb" in fields.get("Types", "").split() and "debian" in fields.get("URIs", ""):
            fields["Types"] = "deb-src"
            out.append("\n".join(f"{k}: {v}" for k, v in fields.items()))
for line in open("/etc/apt/sources.list").read().splitlines() if glob.glob("/etc/apt/sources.list") else []:
    if line.startswith("deb ") and "debian" in line:
        out.append("Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s" % tuple(
            (line.split()[1], line.split()[2], " ".join(line.split()[3:]))))
if not out:
    sys.exit("no Debian archive found in /etc/apt")
open(sys.argv[1], "w").write("\n\n".join(out) + "\n")
EOF
  new_sources=1
fi
if [ ${#missing[@]} -ne 0 ] || [ -n "${new_sources:-}" ]; then
  say "step apt: reading the package lists${missing[*]:+, installing ${missing[*]}}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null || die "step apt: apt-get update failed"
  if [ ${#missing[@]} -ne 0 ]; then
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}" >/dev/null ||
      die "step apt: cannot install ${missing[*]}"
  fi
fi
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
[ "${host_qt%%+*}" = "6.4.2" ] || die "step apt: qt6-base-dev-tools is $host_qt, the host tools must be 6.4.2"

mkdir -p "$prefix/.steps" "$work/src" "$work/build" "$work/logs" ||
  die "step prefix: cannot create $prefix or $work"
[ -w "$prefix" ] || die "step prefix: $prefix is not writable"

# --- helpers ----------------------------------------------------------------------------------
export PLENVOR_WIN_PREFIX="$prefix"
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH=
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib

fetch() {  # package version -> prints the unpacked source folder
  local pkg=$1 version=$2 upstream
  upstream=${version#*:}
  upstream=${upstream%-*}
  local dir="$work/src/$pkg-$upstream"
  if [ ! -f "$dir/.plenvor-fetched-$version" ]; then
    rm -rf "$dir"
    (cd "$work/src" && apt-get source -q "$pkg=$version") >>"$log" 2>&1 ||
      { tail -n 5 "$log" >&2; die "step $name: apt-get source $pkg=$version failed"; }
    [ -d "$dir" ] || die "step $name: apt-get source did not unpack $dir"
    touch "$dir/.plenvor-fetched-$version"
  fi
  echo "$dir"
}

# Configures every time, so that changed options reach a kept build tree (CMake rebuilds only
# what they change); a tree configured from another checkout is started afresh.
cmake_dep() {  # source folder, then options; configures, builds, installs
  local src=$1 bld="$work/build/$name"
  shift
  if [ -f "$bld/CMakeCache.txt" ] && ! grep -qxF "CMAKE_TOOLCHAIN_FILE:UNINITIALIZED=$toolchain" \
    "$bld/CMakeCache.txt" && ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" \
    "$bld/CMakeCache.txt"; then
    rm -rf "$bld"
  fi
  nice -n 15 cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1 ||
    { rm -f "$bld/build.ninja"; return 1; }
  nice -n 15 cmake --build "$bld" -j "$jobs" >>"$log" 2>&1 || return 1
  cmake --install "$bld" >>"$log" 2>&1
}

# --- the steps --------------------------------------------------------------------------------
# FreeType on Debian's MinGW zlib (left alone, it compiles its own zlib copy with public names
# that clash with zlib's), without bzip2, PNG, Brotli and HarfBuzz: Windows fonts need none of
# them. HarfBuzz builds on FreeType instead.
build_freetype() {
  cmake_dep "$1" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
# With FreeType, as Debian builds it: MuPDF uses hb-ft.
build_harfbuzz() {
  cmake_dep "$1" -DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF
}
build_libjpeg-turbo() {
  cmake_dep "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON
}
build_libpng() {
  cmake_dep "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON
}
# Qt: Core, Gui, Widgets, Network (its local sockets hand files to a running window) and the
# windows platform plugin, on the prefix's image and font
# libraries (one copy of each in the static programs); host tools from Debian's Qt 6.4.2.
# Tablet input is off: Debian's source leaves out the Wintab header it needs. DirectWrite 3 is
# off with Direct2D: the platform plugin would call a font database that Gui builds only with
# Direct2D.
build_qtbase() {
  cmake_dep "$1" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_static_runtime=ON -DFEATURE_sql=OFF -DFEATURE_network=ON -DFEATURE_dbus=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF -DFEATURE_sql=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_fontconfig=OFF \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_sqlmodel=OFF -DFEATURE_openssl=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_system_zlib=ON -DFEATURE_system_freetype=ON -DFEATURE_system_harfbuzz=ON \
    -DFEATURE_system_png=ON -DFEATURE_system_jpeg=ON -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_md4c=OFF
}
# jbig2dec's autotools files are not generated in the Debian source; its library is plain C
# files, the list from its Makefile.am. jbig2.h defines `inline` away, which turns the inline
# functions of MinGW's stdlib.h included after it into duplicate definitions: those are off.
build_jbig2dec() {
  local bld="$work/build/$name" f
  rm -rf "$bld" && mkdir -p "$bld" || return 1
  for f in jbig2 jbig2_arith jbig2_arith_int jbig2_arith_iaid jbig2_huffman jbig2_hufftab \
    jbig2_segment jbig2_page jbig2_symbol_dict jbig2_text jbig2_generic jbig2_refinement \
    jbig2_mmr jbig2_halftone jbig2_image jbig2_image_pbm; do
    echo "CC $f.c" >>"$log"
    nice -n 15 $CC -O2 -D__CRT__NO_INLINE -c "$1/$f.c" -o "$bld/$f.o" >>"$log" 2>&1 || return 1
  done
  $AR rcs "$bld/libjbig2dec.a" "$bld"/*.o &&
    install -D -m644 "$bld/libjbig2dec.a" "$prefix/lib/libjbig2dec.a" &&
    install -D -m644 -t "$prefix/include" "$1/jbig2.h"
}
build_openjpeg() {
  cmake_dep "$1" -DBUILD_CODEC=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_TESTING=OFF -DBUILD_DOC=OFF
}
# MuPDF as Debian builds it (no ICC, its Base-14 fonts converted from fonts-urw-base35), with
# JavaScript and HTML/EPUB off: no mujs, and with the patch below no Gumbo. Of the fallback
# fonts only DroidSansFallback stays, so Chinese text in PDFs without embedded fonts still shows.
build_mupdf() {
  local src=$1 f
  if [ ! -f "$src/.plenvor-prepared" ]; then
    patch -d "$src" -p1 <"$root/scripts/windows/mupdf-html-off-without-gumbo.patch" >>"$log" 2>&1 ||
      return 1
    ln -sf /usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf "$src/resources/fonts/droid/"
    mkdir -p "$src/resources/fonts/urw/input" "$src/source/pdf/cmaps"
    for f in /usr/share/fonts/type1/urw-base35/*; do ln -sf "$f" "$src/resources/fonts/urw/input/"; done
    (cd "$src/resources/fonts/urw" && mv input/D050000L.afm input/Dingbats.afm &&
      mv input/D050000L.t1 input/Dingbats.t1 && PATH=$PATH:/usr/libexec/afdko bash tocff.sh &&
      mv D050000L.cff Dingbats.cff) >>"$log" 2>&1 || return 1
    (cd "$src" && sh scripts/runcmapdump.sh) >>"$log" 2>&1 || return 1
    touch "$src/.plenvor-prepared"
  fi
  local inc="$prefix/include"
  nice -n 15 make -C "$src" -j "$jobs" OS=mingw64-cross build=release HAVE_OBJCOPY=no \
    CC="$CC" CXX="$CXX" LD="$CC" AR="$AR" CC_FOR_BUILD=cc USE_SYSTEM_LIBS=yes USE_SYSTEM_LCMS2=yes \
    USE_SYSTEM_MUJS=yes USE_SYSTEM_GUMBO=yes HAVE_GLUT=no HAVE_X11=no HAVE_LIBCRYPTO=no \
    XCFLAGS="-O2 -DFZ_ENABLE_ICC=0 -DFZ_ENABLE_JS=0 -DFZ_ENABLE_HTML=0 -DFZ_ENABLE_EPUB=0 -DTOFU -DTOFU_CJK_EXT" \
    SYS_FREETYPE_CFLAGS="-I$inc/freetype2" SYS_HARFBUZZ_CFLAGS="-I$inc/harfbuzz" \
    SYS_JBIG2DEC_CFLAGS="-I$inc" SYS_OPENJPEG_CFLAGS="-I$inc/openjpeg-2.5 -DOPJ_STATIC" \
    SYS_LIBJPEG_CFLAGS="-I$inc" SYS_ZLIB_CFLAGS= prefix="$prefix" install-libs >>"$log" 2>&1
}
# libdeflate 1.14 builds with its plain Makefile; only the static library is needed, which it
# names libdeflatestatic.lib for MinGW.
build_libdeflate() {
  nice -n 15 make -C "$1" -j "$jobs" CC="$CC" AR="$AR" libdeflatestatic.lib >>"$log" 2>&1 &&
    install -D -m644 "$1/libdeflatestatic.lib" "$prefix/lib/libdeflate.a" &&
    install -D -m644 -t "$prefix/include" "$1/libdeflate.h"
}
# OpenCV core and imgproc only, with nothing that would download or need a third-party copy
# (the Debian source carries none; the image codecs would want theirs even unbuilt).
# Installed in the Unix layout so find_package finds it.
build_opencv() {
  cmake_dep "$1" -DBUILD_LIST=core,imgproc -DBUILD_TESTS=OFF -DBUILD_PERF_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DBUILD_opencv_apps=OFF -DBUILD_JAVA=OFF \
    -DBUILD_opencv_python3=OFF -DBUILD_ZLIB=OFF -DWITH_IPP=OFF -DWITH_ITT=OFF -DWITH_OPENCL=OFF \
    -DWITH_EIGEN=OFF -DWITH_LAPACK=OFF -DWITH_PROTOBUF=OFF -DWITH_ADE=OFF -DWITH_OPENMP=OFF \
    -DWITH_TBB=OFF -DWITH_VA=OFF -DWITH_VA_INTEL=OFF -DWITH_DIRECTX=OFF -DWITH_OPENCL_D3D11_NV=OFF \
    -DWITH_WIN32UI=OFF -DWITH_FFMPEG=OFF -DWITH_GSTREAMER=OFF -DWITH_MSMF=OFF -DWITH_DSHOW=OFF \
    -DWITH_QUIRC=OFF -DWITH_CAROTENE=OFF -DOPENCV_GENERATE_PKGCONFIG=OFF \
    -DWITH_JPEG=OFF -DWITH_PNG=OFF -DWITH_TIFF=OFF -DWITH_WEBP=OFF -DWITH_OPENJPEG=OFF \
    -DWITH_JASPER=OFF -DWITH_OPENEXR=OFF -DWITH_GDAL=OFF -DWITH_GDCM=OFF -DWITH_SPNG=OFF \
    -DWITH_IMGCODEC_HDR=OFF -DWITH_IMGCODEC_SUNRASTER=OFF -DWITH_IMGCODEC_PXM=OFF \
    -DWITH_IMGCODEC_PFM=OFF \
    -DOPENCV_CONFIG_INSTALL_PATH=lib/cmake/opencv4 -DOPENCV_LIB_INSTALL_PATH=lib \
    -DOPENCV_3P_LIB_INSTALL_PATH=lib/opencv4/3rdparty -DOPENCV_BIN_INSTALL_PATH=bin \
    -DOPENCV_INCLUDE_INSTALL_PATH=include/opencv4 -DOPENCV_LICENSES_INSTALL_PATH=share/licenses/opencv4 \
    -DOPENCV_OTHER_INSTALL_PATH=share/opencv4 -DINSTALL_CREATE_DISTRIB=OFF
}

# zxing-cpp's readers only (the program reads QR codes, it never writes one), without the
# examples, whose image libraries it would otherwise fetch.
build_zxing-cpp() {
  cmake_dep "$1" -DBUILD_READERS=ON -DBUILD_WRITERS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_BLACKBOX_TESTS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYTHON_MODULE=OFF
}

# --- run --------------------------------------------------------------------------------------
total=${#steps[@]}
i=0
all_start=$(date +%s)
for s in "${steps[@]}"; do
  i=$((i + 1))
  read -r name pkg version <<<"$s"
  if [ $# -ne 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  want="$version recipe $recipe${step_recipe[$name]:+ step ${step_recipe[$name]}}"
  if [ -f "$prefix/.steps/$name" ] && [ "$(cat "$prefix/.steps/$name")" = "$want" ]; then
    say "[$i/$total] $name $version: already built"
    continue
  fi
  log="$work/logs/$name.log"
  : >"$log"
  say "[$i/$total] $name $version: building (log $log)"
  start=$(date +%s)
  if ! src=$(fetch "$pkg" "$version") || ! "build_$name" "$src"; then
    echo "--- last lines of $log" >&2
    tail -n 25 "$log" >&2
    if [ -n "${optional_step[$name]:-}" ]; then
      say "[$i/$total] $name failed; the programs are built without it (${optional_step[$name]}); the next run tries it again"
      missing_optional+=("$name")
      continue
    fi
    die "step $name failed (full log: $log); run again to resume from $name"
  fi
  echo "$want" >"$prefix/.steps/$name"
  say "[$i/$total] $name: done in $(($(date +%s) - start)) s"
done

if [ $# -eq 0 ]; then
  stamp_text >"$prefix/plenvor-deps.stamp"
  say "all built in $(($(date +%s) - all_start)) s; stamp $prefix/plenvor-deps.stamp"
fi
