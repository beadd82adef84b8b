#!/usr/bin/env bash
# plenvor-compose's printing outputs against the private scheduler of with-private-cupsd.sh:
#   cli_print_test.sh PLENVOR_COMPOSE
set -uo pipefail
compose=$1
jobs=$PLENVOR_CUPS_JOBS
work=$PLENVOR_CUPS_DIR
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

done_count() { ls "$jobs" | grep -c '\.done$'; }
wait_jobs() {  # until $1 jobs in all have gone through the backend
  for _ in $(seq 600); do [ "$(done_count)" -ge "$1" ] && return 0; sleep 0.1; done
  return 1
}

# printers: one per line, the default first
listed=$("$compose" printers) || fail "printers exited with $?"
[ "$listed" = $'测试打印机\nOffice_Mono' ] || fail "printers listed: $listed"

# A page in grey, two copies, on the default printer ("" names it)
convert -size 600x400 xc:red "$work/红色发票.png"
"$compose" invoice --print "" --mono --copies 2 "$work/红色发票.png" || fail "--print exited with $?"
wait_jobs 2 || fail "two jobs expected, got $(done_count)"
for id in 1 2; do
  [ "$(cat "$jobs/$id.title" 2>/dev/null)" = "Plenvor v2.0" ] || fail "job $id title"
  [ "$(cat "$jobs/$id.printer" 2>/dev/null)" = "测试打印机" ] || fail "job $id printer"
done
pdftoppm -r 10 -singlefile -png "$jobs/1.data" "$work/job1" || fail "job 1 does not render"
# grey: no channel differs from another anywhere on the page
spread=$(convert "$work/job1.png" -fx 'abs(r-b)+abs(r-g)' -format '%[fx:maxima.r]' info:)
awk -v s="$spread" 'BEGIN { exit !(s < 0.03) }' || fail "mono job not grey (spread $spread)"
mean=$(convert "$work/job1.png" -format '%[fx:mean.r]' info:)
awk -v m="$mean" 'BEGIN { exit !(m < 0.999) }' || fail "mono job is blank"

# Failures: exit status 1 and the print error's text, nothing sent
err=$("$compose" invoice --print 没有这台打印机 "$work/红色发票.png" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "unknown printer exited with $rc"
[[ "$err" == *没有这台打印机* ]] || fail "unknown printer said: $err"
err=$("$compose" invoice --print "" --copies 0 "$work/红色发票.png" 2>&1 >/dev/null)
rc=$?
[ $rc -eq 1 ] || fail "--copies 0 exited with $rc"
[[ "$err" == *"1 到 99"* ]] || fail "--copies 0 said: $err"
# Jobs go through the backend in order: once a page printed afterwards is through, anything the
# refused prints had sent would be through as well.
"$compose" invoice --print "" "$work/红色发票.png" || fail "a print after the refusals failed"
wait_jobs 3 || fail "the print after the refusals did not arrive"
[ "$(done_count)" -eq 3 ] || fail "refused prints sent jobs"

# An identity page at its actual size on the queue with margins: the job asks for no scaling, and
# the card keeps the 300 dpi pixels it has on the page (1057 x 683 at 712, 565) on the sheet.
convert -size 1000x630 xc:'#203060' "$work/身份证.png"
"$compose" id --mode single --print Office_Mono --actual-size "$work/身份证.png" ||
  fail "--actual-size exited with $?"
wait_jobs 4 || fail "the identity page did not arrive"
options=$(cat "$jobs/4.options" 2>/dev/null)
[[ "$options" == *print-scaling=none* && "$options" == *nofit-to-page* ]] ||
  fail "the identity page's job options: $options"
gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pnggray -r300 -sOutputFile="$work/job4.png" \
  "$jobs/4.data" || fail "job 4 does not render"
card=$(convert "$work/job4.png" -threshold 50% -format '%@' info:)
[ "$card" = "1057x683+712+565" ] || fail "the card printed as $card, not 1057x683+712+565"

[ $failures -eq 0 ] && echo "cli printing: all passed"
exit $((failures != 0))
