#!/usr/bin/env bash
# A required test's skip fails the run exactly when CI=true is in the environment of the
# configure: the small project in required_in_ci/ is configured in one build folder without CI,
# with CI=true, and without it again (scripts/build configures an existing folder on every run,
# so a value that the folder kept from an earlier configure must not count), and its tests are
# run after each.
#   required_in_ci_test.sh SOURCE_DIR WORK_DIR [CMAKE_ARGS...]
set -euo pipefail
source_dir=$1
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
failures=0

# expect CI_VALUE TEST OUTCOME: configured with CI=CI_VALUE (empty: CI not set), TEST ends as
# OUTCOME (passed, skipped or failed).
expect() {
  local ci=$1 test=$2 outcome=$3 run got
  shift 3
  if [ -n "$ci" ]; then run=(env CI="$ci"); else run=(env -u CI); fi
  "${run[@]}" cmake -S "$source_dir/tests/bench/required_in_ci" -B "$work/build" \
    -DVELMORA_SOURCE_DIR="$source_dir" "$@" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; exit 1; }
  # ctest's own environment plays no part: only the configure's does.
  got=$(cd "$work/build" && env -u CI ctest -R "^$test\$" 2>&1) || true
  local seen=failed
  if grep -qE "Test +#[0-9]+: $test \.+ +Passed" <<<"$got"; then seen=passed; fi
  if grep -qE "Test +#[0-9]+: $test \.+\*+Skipped" <<<"$got"; then seen=skipped; fi
  if [ "$seen" != "$outcome" ]; then
    echo "configured with CI=${ci:-(not set)}: $test $seen, expected $outcome" >&2
    failures=$((failures + 1))
  fi
}

for ci in "" true ""; do
  for test in skips_by_exit_code skips_in_gtest; do
    expect "$ci" "$test" "$([ "$ci" = true ] && echo failed || echo skipped)" "$@"
  done
  expect "$ci" passes passed "$@"
done
[ "$failures" -eq 0 ] || exit 1
echo "a required test's skip fails only when configured with CI=true"
