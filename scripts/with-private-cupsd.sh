#!/usr/bin/env bash
# Runs a command against a private CUPS scheduler that lives only for that command.
#
#   scripts/with-private-cupsd.sh [--no-default] [--failing] COMMAND [ARGS...]
#
# The scheduler has its own configuration, spool, cache, state and logs under one temporary
# folder, listens on a unix socket there and on 127.0.0.1 at a free port, and neither browses,
# shares nor serves its web pages. Two queues print through a tiny backend that stores every
# job instead of printing it:
#   "测试打印机"  raw queue (no media: the program counts it as A4 without margins), the default
#   "Office_Mono" PPD queue with A4 paper and 5 mm / 4 mm margins, handing PDF through unchanged
# With --no-default neither queue is the default. --failing adds two queues whose backend
# fails, and keeps finished jobs in the scheduler's history so that their end can be read:
#   "Jammed"      the backend reports "ERROR: Paper jam in tray 2" and fails (exit 1); the
#                 queue's error policy is stop-printer: CUPS stops it and keeps the job waiting
#   "Jammed_Held" the same backend with the scheduler's default error policy, which holds the job
#   "Refusing"    the backend reports "ERROR: Document refused" and cancels the job (exit 5)
#
# The command sees:
#   CUPS_SERVER       the scheduler's socket
#   PLENVOR_CUPS_DIR  the temporary folder
#   PLENVOR_CUPS_JOBS where job N leaves N.data (the document as printed), N.title, N.printer,
#                     N.options (the job's options as the backend gets them) and, written
#                     last, N.done
#   PLENVOR_CUPS_PORT the TCP port
# The scheduler is stopped and the folder removed on every path. Run as root (cupsd needs it).
set -euo pipefail

with_default=1
with_failing=0
while :; do
  case "${1:-}" in
    --no-default) with_default=0; shift ;;
    --failing) with_failing=1; shift ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--no-default] [--failing] COMMAND [ARGS...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "with-private-cupsd: must run as root" >&2; exit 2; }
command -v cupsd >/dev/null || { echo "with-private-cupsd: cupsd not installed (scripts/setup.sh)" >&2; exit 2; }

# Filters and backends run as user lp: the folder must be traversable by lp.
dir=$(mktemp -d /tmp/plenvor-cups.XXXXXX)
chmod 0755 "$dir"
cupsd_pid=""
cleanup() {
  local rc=$?
  if [ -n "$cupsd_pid" ] && kill -0 "$cupsd_pid" 2>/dev/null; then
    kill "$cupsd_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$cupsd_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
  fi
  if [ $rc -ne 0 ] && [ -s "$dir/log/error_log" ]; then
    echo "--- private cupsd error_log (last lines) ---" >&2
    tail -n 30 "$dir/log/error_log" >&2 || true
  fi
  rm -rf "$dir"
  exit $rc
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir -p "$dir"/{etc/ppd,etc/ssl,bin/backend,spool/tmp,cache,state,log,jobs}
chmod 0755 "$dir"/{etc,bin,bin/backend,cache,state,log}
chmod 0710 "$dir/spool"; chown root:lp "$dir/spool"
chmod 1770 "$dir/spool/tmp"; chown root:lp "$dir/spool/tmp"
chmod 0755 "$dir/jobs"

# Everything the scheduler runs comes from the system, except the backend directory.
for sub in /usr/lib/cups/*; do
  name=$(basename "$sub")
  [ "$name" = backend ] || ln -s "$sub" "$dir/bin/$name"
done

cat > "$dir/bin/backend/plenvortest" <<BACKEND
#!/bin/sh
# Stores the job instead of printing it. Mode 0700: cupsd runs it as root.
if [ \$# -eq 0 ]; then echo 'direct plenvortest "Unknown" "Plenvor test sink"'; exit 0; fi
case "\$DEVICE_URI" in
  plenvortest:/jammed) echo 'ERROR: Paper jam in tray 2' >&2; exit 1 ;;
  plenvortest:/refusing) echo 'ERROR: Document refused' >&2; exit 5 ;;
esac
out="$dir/jobs/\$1"
if [ \$# -ge 6 ]; then cat "\$6" > "\$out.data"; else cat > "\$out.data"; fi
printf '%s' "\$3" > "\$out.title"
printf '%s' "\$PRINTER" > "\$out.printer"
printf '%s' "\$5" > "\$out.options"
: > "\$out.done"
exit 0
BACKEND
chmod 0700 "$dir/bin/backend/plenvortest"

# A free TCP port on the loopback interface.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])' 2>/dev/null ||
       shuf -i 20000-60000 -n 1)
sock="$dir/cups.sock"

cat > "$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
ServerBin $dir/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User lp
Group lp
SystemGroup root
FileDevice No
CONF

cat > "$dir/etc/cupsd.conf" <<CONF
LogLevel warn
Listen $sock
Listen 127.0.0.1:$port
Browsing Off
BrowseLocalProtocols none
DefaultShared No
WebInterface No
PreserveJobHistory $([ $with_failing -eq 1 ] && echo Yes || echo No)
PreserveJobFiles No
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

# A4 with margins, PDF passed to the backend as it is.
cat > "$dir/office.ppd" <<'PPD'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "OFFICE.PPD"
*Manufacturer: "Plenvor Test"
*Product: "(Office Mono)"
*ModelName: "Office Mono"
*ShortNickName: "Office Mono"
*NickName: "Office Mono"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595.28 841.89]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595.28 841.89]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "14.17 11.34 581.11 830.55"
*ImageableArea Letter/Letter: "14.17 11.34 597.83 780.66"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595.28 841.89"
*PaperDimension Letter/Letter: "612 792"
PPD

unset LPDEST PRINTER CUPS_USER
export CUPS_SERVER="$sock"
# lpoptions of the user running the tests must not choose another default.
export HOME="$dir"

cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 100); do
  [ -S "$sock" ] && lpstat -r >/dev/null 2>&1 && break
  kill -0 "$cupsd_pid" 2>/dev/null || { echo "with-private-cupsd: cupsd did not start" >&2; exit 1; }
  sleep 0.05
done
lpstat -r >/dev/null 2>&1 || { echo "with-private-cupsd: cupsd not answering on $sock" >&2; exit 1; }

# lpadmin warns that raw queues and PPD files are deprecated; only show what it says on failure.
admin() {
  local out
  out=$(lpadmin "$@" 2>&1) || { echo "with-private-cupsd: lpadmin $*: $out" >&2; exit 1; }
}
admin -p 测试打印机 -E -v plenvortest:/cn
admin -p Office_Mono -E -v plenvortest:/office -P "$dir/office.ppd"
if [ $with_failing -eq 1 ]; then
  admin -p Jammed -E -v plenvortest:/jammed -o printer-error-policy=stop-printer
  admin -p Jammed_Held -E -v plenvortest:/jammed
  admin -p Refusing -E -v plenvortest:/refusing
fi
if [ $with_default -eq 1 ]; then admin -d 测试打印机; fi

export PLENVOR_CUPS_DIR="$dir" PLENVOR_CUPS_JOBS="$dir/jobs" PLENVOR_CUPS_PORT="$port"
set +e
"$@"
rc=$?
set -e
exit $rc
