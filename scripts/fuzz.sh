#!/usr/bin/env bash
# Builds every fuzzer in fuzz/ (preset fuzz: clang, libFuzzer, ASan + UBSan) and runs them all at
# once for a bounded time, each from its corpus in fuzz/corpus/<name>/, then prints one line per
# fuzzer: runs, coverage reached, corpus size. Ends non-zero when a fuzzer finds a fault; the input
# that shows it is kept in build/fuzz/runs/<name>/.
#
# ACH_FUZZ_SECONDS: time per fuzzer (default 30). ACH_FUZZ_MERGE=1: merge the new inputs each run
# found into fuzz/corpus/<name>/ (minimised to the inputs that reach an edge the others do not),
# for committing. Without clang it fails: the test command installs it, so a missing one is a fault.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds="${ACH_FUZZ_SECONDS:-30}"
if ! command -v clang++ >/dev/null; then
  echo "fuzzers not run: no clang++ (bash scripts/deps.sh installs it)"
  exit 1
fi

echo "== fuzz build (clang, libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${ACH_FUZZ_JOBS:-$(nproc)}" --target fuzzers

runs="$root/build/fuzz/runs"
rm -rf "$runs"
mkdir -p "$runs"
names=()
for exe in build/fuzz/fuzz/fuzz_*; do
  [ -x "$exe" ] || continue
  name=${exe##*/fuzz_}
  names+=("$name")
  mkdir -p "$runs/$name/new"
  corpus=()
  [ -d "fuzz/corpus/$name" ] && corpus=("fuzz/corpus/$name")
  # The first folder takes what the run finds; the kept corpus is only read.
  ( set +e
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$runs/$name/" "$runs/$name/new" "${corpus[@]}" >"$runs/$name/log" 2>&1
    echo $? >"$runs/$name/rc" ) &
done
echo "== running ${#names[@]} fuzzers for ${seconds} s each, all at once"
wait

failed=0
printf '%-22s %12s %8s %8s %8s  %s\n' fuzzer runs cov ft corpus result
for name in "${names[@]}"; do
  log="$runs/$name/log"
  rc=$(cat "$runs/$name/rc" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(printf '%s' "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s' "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  kept=$(find "fuzz/corpus/$name" -type f 2>/dev/null | wc -l)
  found=$(find "$runs/$name/new" -type f | wc -l)
  result=ok
  if [ "$rc" != 0 ]; then
    result="FAULT (exit $rc): $(ls "$runs/$name"/crash-* "$runs/$name"/leak-* "$runs/$name"/timeout-* \
      "$runs/$name"/oom-* 2>/dev/null | head -1), log $log"
    failed=1
  fi
  printf '%-22s %12s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$kept+$found" "$result"
  if [ "$rc" != 0 ]; then
    grep -m1 -A12 -E '^==[0-9]+==ERROR|runtime error|deadly signal' "$log" | sed 's/^/    /' || true
  elif [ "${ACH_FUZZ_MERGE:-0}" = 1 ] && [ "$found" -gt 0 ]; then
    mkdir -p "fuzz/corpus/$name"
    "build/fuzz/fuzz/fuzz_$name" -merge=1 -use_counters=0 "fuzz/corpus/$name" "$runs/$name/new" >"$runs/$name/merge.log" 2>&1 || true
  fi
done
exit $failed
