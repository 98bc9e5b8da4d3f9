#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test of both, and every fuzzer (with
# clang, which deps.sh installs) for a bounded time beside them. The summary lists every skipped
# test case with its reason; a skip fails the run unless this machine lacks what the test needs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
jobs=${ACH_JOBS:-$(nproc)}

echo "== native build (ASan + UBSan)"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"

# The fuzzers run beside the Windows build and the tests; their report comes at the end.
mkdir -p build
fuzz_log="$root/build/fuzz-report.txt"
ACH_FUZZ_JOBS=$(( jobs > 4 ? jobs / 2 : 2 )) bash scripts/fuzz.sh >"$fuzz_log" 2>&1 &
fuzz_pid=$!

# Built before the native tests run: the PE reader's tests read the stand-in game it builds.
echo "== win64 build"
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "$jobs"

echo "== release package"
package_rc=0
rm -f build/package-checks.txt
bash scripts/package.sh || package_rc=$?

echo "== native tests"
rm -rf build/native/test-results
native_rc=0
ctest --preset native -j "$jobs" 2>&1 | tee build/native-tests.txt || true
native_rc=${PIPESTATUS[0]}

echo "== win64 tests under Wine"
# The display comes first: the prefix's desktop process starts with its services in wine-setup and
# stays on the display it started on.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
export ACH_WINEPREFIX="$root/build/win64/wineprefix"
bash scripts/wine-setup "$ACH_WINEPREFIX"
rm -rf build/win64/test-results
win_rc=0
ctest --preset win64 -j "$(( jobs < 4 ? jobs : 4 ))" 2>&1 | tee build/win64-tests.txt || true
win_rc=${PIPESTATUS[0]}
# The release zip as a player gets it, checked on the display and Wine prefix set up above.
if [ $package_rc -eq 0 ]; then
  bash scripts/check-package dist build/win64 2>&1 | tee build/package-checks.txt || true
  package_rc=${PIPESTATUS[0]}
fi
WINEPREFIX="$ACH_WINEPREFIX" wineserver -k 2>/dev/null || true
[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true

fuzz_rc=0
wait "$fuzz_pid" || fuzz_rc=$?
echo "== fuzzers (whole output in $fuzz_log)"
if grep -q '^== running' "$fuzz_log"; then sed -n '/^== running/,$p' "$fuzz_log"; else tail -20 "$fuzz_log"; fi

# A failed run ends with what failed, so that it stands at the end of a long log: each failed case
# with the lines that tell why.
digest() {
  awk '
    /: Failure$/ || /^\[  FAILED  \]/ || /Failed|Timeout|Exception/ && /Test +#/ { keep = 12 }
    /^The following tests FAILED/ { keep = 40 }
    keep > 0 { print; keep-- }' "$1" | head -150
}
[ $native_rc -ne 0 ] && { echo "== what failed natively (whole output in build/native-tests.txt)"; digest build/native-tests.txt; }
[ $win_rc -ne 0 ] && { echo "== what failed under Wine (whole output in build/win64-tests.txt)"; digest build/win64-tests.txt; }
[ $package_rc -ne 0 ] && [ -f build/package-checks.txt ] && {
  echo "== what failed in the release package (whole output in build/package-checks.txt)"
  grep -A12 '^FAILED' build/package-checks.txt | head -80; }
[ $native_rc -ne 0 ] || [ $win_rc -ne 0 ] && echo "room left on the disk: $(df -h --output=avail "$root" | tail -1 | tr -d ' ')"

# Every skipped case, with its reason. A skip fails the run unless its reason is something this
# machine was found to lack here: a test it could have run and did not is not a pass.
echo "== skipped tests"
allow=()
probe=$(mktemp -d)
if mount -t tmpfs -o size=64k tmpfs "$probe" 2>/dev/null; then
  umount "$probe"
else
  echo "  (this machine refuses mounts: the tests that need a mounted disk may skip)"
  allow+=(--allow 'room to mount')
fi
rmdir "$probe"
# The release's own case runs in scripts/check-package (above), not in the integration entry.
[ -f build/package-checks.txt ] && allow+=(--allow '^run by scripts/check-package$')
skip_rc=0
python3 scripts/skipped-tests "${allow[@]}" build/native/test-results build/win64/test-results || skip_rc=$?

if [ $native_rc -ne 0 ] || [ $win_rc -ne 0 ] || [ $fuzz_rc -ne 0 ] || [ $package_rc -ne 0 ] || [ $skip_rc -ne 0 ]; then
  echo "tests failed (native $native_rc, win64 $win_rc, fuzz $fuzz_rc, package $package_rc, skipped that could run $skip_rc)"
  exit 1
fi
echo "all tests passed"
