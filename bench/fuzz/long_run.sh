#!/usr/bin/env bash
# long_run.sh FUZZ_EXTRACT.exe OUT_DIR [HARNESS ARGS...]: the long fuzzing run of the
# extraction. JOBS harnesses run side by side, each on a Wine bench of its own (prefix,
# wineserver, Xvfb under OUT_DIR/bench-J) with its own run seed, so their cases differ.
#   FUZZ_CASES    cases over all jobs (default 100000)
#   FUZZ_SECONDS  stop each job after this many seconds (default: no limit)
#   FUZZ_JOBS     harnesses side by side (default 4)
#   FUZZ_SEED     run seed of the first job (default 1; job J uses FUZZ_SEED + J)
# Prints each job's summary and the totals; failing inputs are in OUT_DIR/bench-J/failures, to
# be run again with: wine-test FUZZ_EXTRACT.exe --replay FILE...
set -euo pipefail

exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
shift 2
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cases=${FUZZ_CASES:-100000}
seconds=${FUZZ_SECONDS:-0}
jobs=${FUZZ_JOBS:-4}
seed=${FUZZ_SEED:-1}
mkdir -p "$out"

pids=()
for ((j = 0; j < jobs; j++)); do
  bench=$out/bench-$j
  export VELMORA_BENCH_DIR=$bench VELMORA_SOURCE_DIR=$top VELMORA_CLEAN_C=1
  "$top/scripts/wine-test" --setup
  "$top/scripts/wine-test" "$exe" --cases $((cases / jobs)) --seconds "$seconds" \
    --seed $((seed + j)) --corpus --failures "$bench/failures" "$@" >"$out/job-$j.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for ((j = 0; j < jobs; j++)); do
  VELMORA_BENCH_DIR=$out/bench-$j "$top/scripts/wine-test" --cleanup
  echo "job $j (run seed $((seed + j))):"
  grep -aEv '^\.\.\. ' "$out/job-$j.log" | sed 's/^/  /'
done

awk '
  /^cases / { n += $2; r1 += $8; r0 += $10; rm += $12 }
  /^failures / { f += $2 }
  /^peak working set / { if ($4 > peak) peak = $4 }
  END { printf "total: %d cases, result 1: %d, 0: %d, -1: %d; %d failures; peak working set %.1f MB\n",
               n, r1, r0, rm, f, peak }
' "$out"/job-*.log
exit $status
