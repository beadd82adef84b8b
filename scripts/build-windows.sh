#!/usr/bin/env bash
# Cross-builds plenvor.exe and plenvor-compose.exe for 64-bit Windows against the libraries
# that scripts/build-windows-deps.sh put in the prefix, and packs dist/Plenvor-VERSION-win64.zip:
# the two programs (Qt, its plugins and every library linked in statically), qt.conf and Qt's
# Chinese translation for its own dialogs, resources/ (the icon) and a README.txt in Chinese.
# Before packing it checks that the programs import no DLL that is neither part of Windows nor
# in the zip. From the same files NSIS then makes dist/Plenvor-VERSION-setup.exe
# (scripts/windows/installer.nsi): a per-user installer that needs no administrator rights.
#
#   PLENVOR_WIN_PREFIX  the libraries for Windows  (default /opt/plenvor-win64)
#   PLENVOR_WIN_BUILD   the cross build folder     (default build-win64 in the repository)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${PLENVOR_WIN_PREFIX:-/opt/plenvor-win64}
build=${PLENVOR_WIN_BUILD:-$root/build-win64}
host=x86_64-w64-mingw32

say() { echo "build-windows: $*"; }
die() { echo "build-windows: $*" >&2; exit 1; }

version=$(sed -n 's/^project(Plenvor VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || die "step version: no version in CMakeLists.txt"
name="Plenvor-$version-win64"
zip="$root/dist/$name.zip"

say "prefix $prefix (PLENVOR_WIN_PREFIX)"
[ -f "$prefix/plenvor-deps.stamp" ] ||
  die "step prefix: $prefix holds no finished dependency build; run scripts/build-windows-deps.sh"
qm=/usr/share/qt6/translations/qtbase_zh_CN.qm
if [ ! -f "$qm" ] || ! command -v zip >/dev/null || ! command -v makensis >/dev/null; then
  say "step apt: installing qt6-translations-l10n zip nsis"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
    --no-install-recommends qt6-translations-l10n zip nsis >/dev/null ||
    die "step apt: cannot install qt6-translations-l10n zip nsis"
fi

export PLENVOR_WIN_PREFIX="$prefix"
start=$(date +%s)
if [ ! -f "$build/build.ninja" ] || [ ! -f "$build/CMakeCache.txt" ]; then
  say "step configure: $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    >"$build.configure.log" 2>&1 ||
    { tail -n 20 "$build.configure.log" >&2; rm -f "$build/build.ninja"; die "step configure failed"; }
fi
say "step compile: plenvor.exe, plenvor-compose.exe"
nice -n 10 cmake --build "$build" -j2 --target plenvor plenvor-compose ||
  die "step compile failed"
say "compiled in $(($(date +%s) - start)) s"

# --- assemble in a staging folder; the zip appears only when everything is in place ------------
stage="$build/package/$name"
rm -rf "$build/package" && mkdir -p "$stage/translations"
for exe in plenvor plenvor-compose; do
  $host-strip -o "$stage/$exe.exe" "$build/bin/$exe.exe" || die "step package: cannot strip $exe.exe"
done
cp "$qm" "$stage/translations/" || die "step package: cannot copy $qm"
# Qt's paths are relative to the programs' folder: QLibraryInfo reads qt.conf from there.
printf '[Paths]\r\nPrefix = .\r\nTranslations = translations\r\n' >"$stage/qt.conf"
[ -f "$root/resources/Plenvor.ico" ] || die "step package: resources/Plenvor.ico is missing"
mkdir -p "$stage/resources" && cp "$root/resources/Plenvor.ico" "$stage/resources/"
# UTF-8 with a byte-order mark and CRLF lines, as Notepad reads best.
{
  printf '\xef\xbb\xbf'
  sed 's/$/\r/' <<EOF
Plenvor v$version（Windows 64 位版）

把发票、火车票和身份证件的扫描件、照片和 PDF 排到 A4 纸上（300 dpi），
直接打印或保存为 PDF。

使用方法
  把压缩包整个解压到任意文件夹，双击 plenvor.exe 即可启动，无需安装，
  也不需要另装其他软件。

文件说明
  plenvor.exe            主程序（窗口界面）
  plenvor-compose.exe    命令行排版工具（批量排版、打印），用法见
                         plenvor-compose.exe --help
  qt.conf、translations\ 让 Qt 自带的对话框（打开文件等）显示中文
  resources\             程序图标

系统要求
  Windows 10 或 Windows 11（64 位）。证件水印使用系统自带的微软雅黑
  （msyh.ttc）或宋体（simsun.ttc）；两者都没有时，使用系统中其他中文字体。

说明
  本版本在 Linux 上用 MinGW-w64 交叉编译，只在 Wine 下测试过，
  尚未在真正的 Windows 电脑上测试。
EOF
} >"$stage/README.txt"

# Every DLL the programs import must be part of Windows or lie in the zip.
system_dlls=(kernel32.dll user32.dll gdi32.dll winspool.drv advapi32.dll shell32.dll ole32.dll
  oleaut32.dll comdlg32.dll imm32.dll winmm.dll ws2_32.dll uxtheme.dll dwmapi.dll version.dll
  shlwapi.dll shcore.dll netapi32.dll userenv.dll wtsapi32.dll setupapi.dll d3d9.dll d3d11.dll
  dxgi.dll dwrite.dll d2d1.dll msvcrt.dll authz.dll mpr.dll crypt32.dll bcrypt.dll comctl32.dll
  iphlpapi.dll secur32.dll winhttp.dll
  api-ms-win-core-synch-l1-2-0.dll api-ms-win-core-winrt-l1-1-0.dll
  api-ms-win-core-winrt-string-l1-1-0.dll)
for exe in "$stage"/*.exe; do
  for dll in $($host-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z'); do
    [[ " ${system_dlls[*]} " == *" $dll "* ]] || [ -f "$stage/$dll" ] ||
      die "step package: $(basename "$exe") needs $dll, which is neither part of Windows nor in the zip"
  done
done

mkdir -p "$root/dist"
rm -f "$zip.part"
(cd "$build/package" && zip -q -r -9 "$zip.part" "$name") || die "step zip: zip failed"
mv -f "$zip.part" "$zip"
say "wrote $zip ($(du -k "$zip" | cut -f1) KiB) in $(($(date +%s) - start)) s"

setup="$root/dist/Plenvor-$version-setup.exe"
rm -f "$setup.part"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup.part" \
  "$root/scripts/windows/installer.nsi" >"$build/makensis.log" 2>&1 ||
  { tail -n 20 "$build/makensis.log" >&2; die "step installer: makensis failed"; }
mv -f "$setup.part" "$setup"
say "wrote $setup ($(du -k "$setup" | cut -f1) KiB) in $(($(date +%s) - start)) s"
