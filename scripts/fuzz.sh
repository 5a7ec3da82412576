#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a given time each, one after the other,
# and prints one line per target: its executions, the coverage it reached and whether it
# found anything.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (SECONDS defaults to 600)
#
# Each target starts from its corpus in tests/fuzz/corpus/<target>/, which it only reads;
# what it finds new goes to build-fuzz/fuzz-work/<target>/. With FUZZ_MERGE=1 the new
# inputs that add coverage are merged into the kept corpus afterwards (minimised, so the
# corpus replay of every test run stays short). A crash, a leak, a time-out or an
# out-of-memory is written to build-fuzz/fuzz-findings/<target>/ and makes the script
# exit 1 once every target has run. The full libFuzzer output of each target is kept in
# build-fuzz/fuzz-logs/<target>.log. JOBS (default: the cores) builds; FUZZ_NICE (default
# 5) lowers the runs' priority so that the machine stays usable.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=${JOBS:-$(nproc)}
NICE=${FUZZ_NICE:-5}

SECONDS_EACH=600
if [[ $# -gt 0 && $1 =~ ^[0-9]+$ ]]; then
  SECONDS_EACH=$1
  shift
fi
if [[ $# -gt 0 && $1 == -* ]]; then
  sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTOLVAN_FUZZ=ON \
      -DTOLVAN_UNIT_ONLY=ON -DTOLVAN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$JOBS" --target fuzz_targets >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for src in tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
fi

WORK="$ROOT/build-fuzz/fuzz-work"
FINDINGS="$ROOT/build-fuzz/fuzz-findings"
LOGS="$ROOT/build-fuzz/fuzz-logs"
mkdir -p "$WORK" "$FINDINGS" "$LOGS"

found=0
summary=()
for t in "${targets[@]}"; do
  bin="$ROOT/build-fuzz/fuzz/$t"
  if [[ ! -x $bin ]]; then
    echo "fuzz.sh: no target $t (the fuzz targets are tests/fuzz/fuzz_*.cpp)" >&2
    exit 2
  fi
  corpus="$ROOT/tests/fuzz/corpus/$t"
  mkdir -p "$corpus" "$WORK/$t" "$FINDINGS/$t"
  echo "== $t: $SECONDS_EACH s"
  # A target's own options (tests/fuzz/<target>.options, one a line), e.g. a schedule.
  options=()
  if [[ -f tests/fuzz/$t.options ]]; then
    mapfile -t options < "tests/fuzz/$t.options"
  fi
  status=0
  # The first folder receives the new inputs; the kept corpus is only read.
  nice -n "$NICE" "$bin" -max_total_time="$SECONDS_EACH" -print_final_stats=1 "${options[@]}" \
      -artifact_prefix="$FINDINGS/$t/" "$WORK/$t" "$corpus" >"$LOGS/$t.log" 2>&1 || status=$?
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$LOGS/$t.log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$LOGS/$t.log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$LOGS/$t.log" | tail -1 | cut -d' ' -f2)
  result="none"
  if [[ $status -ne 0 ]] || compgen -G "$FINDINGS/$t/*" >/dev/null; then
    result="FOUND (exit $status; see $FINDINGS/$t/ and $LOGS/$t.log)"
    found=1
  elif [[ ${FUZZ_MERGE:-0} == 1 ]]; then
    "$bin" -merge=1 "$corpus" "$WORK/$t" >>"$LOGS/$t.log" 2>&1
  fi
  summary+=("$(printf '%-24s %12s %8s %8s  %s' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result")")
done

echo
printf '%-24s %12s %8s %8s  %s\n' target executions edges features findings
printf '%s\n' "${summary[@]}"
exit $found
