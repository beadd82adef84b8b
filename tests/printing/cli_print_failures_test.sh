#!/usr/bin/env bash
# plenvor-compose --print where printing goes wrong, against the private scheduler of
# with-private-cupsd.sh --failing:
#   cli_print_failures_test.sh PLENVOR_COMPOSE
set -uo pipefail
compose=$1
work=$PLENVOR_CUPS_DIR
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

convert -size 600x400 xc:red "$work/page.png"
convert -size 600x400 xc:blue "$work/page2.png"

# expect_failure SECONDS TEXT COMMAND...: exit 1 within SECONDS, TEXT on stderr
expect_failure() {
  local limit=$1 text=$2 start rc err
  shift 2
  start=$(date +%s)
  err=$(timeout 120 "$@" 2>&1 >/dev/null)
  rc=$?
  local took=$(( $(date +%s) - start ))
  [ $rc -eq 1 ] || fail "$* exited with $rc: $err"
  [[ "$err" == *"$text"* ]] || fail "$* said: $err"
  [ $took -le "$limit" ] || fail "$* took $took s"
}

# A job the backend fails is a failed print, whether CUPS stops the queue or holds the job; a
# job the backend cancels as well. The backend's own words are the reason.
expect_failure 15 "打印机报告错误：Paper jam in tray 2" "$compose" invoice --print Jammed "$work/page.png"
expect_failure 15 "打印机报告错误：Paper jam in tray 2" \
  "$compose" invoice --print Jammed_Held "$work/page.png"
expect_failure 15 "打印机报告错误：Document refused" \
  "$compose" invoice --print Refusing "$work/page.png"
# The stopped queue stays stopped: the next print is told at once, not after the wait.
expect_failure 5 "打印机报告错误：" "$compose" invoice --print Jammed "$work/page.png"
# Jobs that print are not mistaken for failed ones now that finished jobs stay in the history.
"$compose" invoice --print "" --copies 2 "$work/page.png" || fail "a good print exited with $?"

# A file that cannot be opened after a page went out: the page stays sent, and the tool says so.
printf 'not an image' > "$work/broken.png"
expect_failure 15 "已发送到打印机的 1 页不会收回" \
  "$compose" invoice --mode multi --print "" "$work/page.png" "$work/page2.png" "$work/broken.png"

# A print service that takes the connection and never answers.
silent="$work/silent.sock"
perl -MIO::Socket::UNIX -e '
  my $s = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 16) or die $!;
  my @held; while (my $c = $s->accept) { push @held, $c }' "$silent" &
listener=$!
for _ in $(seq 50); do [ -S "$silent" ] && break; sleep 0.1; done
for args in "printers" "invoice --print 测试打印机 $work/page.png" "invoice --print '' $work/page.png"; do
  eval "set -- $args"
  expect_failure 20 "打印服务没有响应" env CUPS_SERVER="$silent" "$compose" "$@"
done
kill $listener
wait $listener 2>/dev/null

# A long print holds one page at a time: 60 A4 pages at 300 dpi (26 MB each) stay far below
# what holding them all would take.
for i in $(seq 120); do convert -size 300x200 "xc:rgb($i,40,40)" "$work/p$i.png"; done
peak=$(/usr/bin/time -f %M "$compose" invoice --mode multi --print "" "$work"/p{1..120}.png 2>&1 >/dev/null | tail -n 1)
[ "$peak" -lt 400000 ] 2>/dev/null || fail "60 printed pages took $peak KB at the peak"

[ $failures -eq 0 ] && echo "cli print failures: all passed"
exit $((failures != 0))
