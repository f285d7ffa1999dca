#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (the fuzz preset: clang 16 with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every one: first
# over its corpus in the repository, then fuzzing for N seconds from a copy
# of that corpus. Any crash, failed check, leak, hang or sanitizer report
# fails the run; the input that caused it is kept, and its path printed.
#
#   scripts/fuzz.sh [--seconds N] [--grow] [TARGET...]
#
#   --seconds N  fuzz each target for N seconds (default 5)
#   --grow       merge the new inputs that reach new code back into
#                tests/fuzz/corpus/<target> (review them before committing)
#   TARGET       only these targets (names of tests/fuzz/corpus folders)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=5
grow=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
  --seconds) seconds="${2:?--seconds needs a number}"; shift 2 ;;
  --seconds=*) seconds="${1#*=}"; shift ;;
  --grow) grow=1; shift ;;
  -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "Unknown option: $1" >&2; exit 2 ;;
  *) targets+=("$1"); shift ;;
  esac
done
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "--seconds takes a whole number of seconds, at least 1" >&2
  exit 2
fi
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

build=build/fuzz
[ -f "$build/CMakeCache.txt" ] || cmake --preset fuzz
# The machine is shared with other builds: one at a time.
flock /tmp/revodivi-build.lock cmake --build --preset fuzz --target fuzzers -j2

# A failed check aborts, which libFuzzer reports like any crash. Inputs that
# took longer than this many seconds count as hangs.
hang_seconds=10
# New inputs stay small enough to run fast; the corpora keep longer ones.
max_len=16384
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Targets that read files write them to a temporary directory: in memory
# where there is one.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
leaks=tests/support/sanitizers/leaks.supp
[ -f "$leaks" ] && export LSAN_OPTIONS="suppressions=$PWD/$leaks:print_suppressions=0"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"
logs="$build/fuzz-logs"
mkdir -p "$findings" "$logs"

failed=()
for name in "${targets[@]}"; do
  corpus="tests/fuzz/corpus/$name"
  binary="$build/tests/fuzz/fuzz_$name"
  log="$logs/$name.log"
  if [ ! -d "$corpus" ] || [ ! -x "$binary" ]; then
    echo "$name: no corpus or no fuzzer ($corpus, $binary)" >&2
    failed+=("$name")
    continue
  fi
  mkdir -p "$findings/$name"
  cp -r "$corpus" "$work/$name"
  common=(-timeout="$hang_seconds" -rss_limit_mb=2048 -artifact_prefix="$findings/$name/")

  status=0
  {
    "$binary" "${common[@]}" -runs=0 "$corpus" &&
      "$binary" "${common[@]}" -max_len="$max_len" -max_total_time="$seconds" "$work/$name"
  } >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    failed+=("$name")
    echo "$name: FAILED (exit $status), log: $log"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|.*check failed|.*runtime error)" "$log" | head -5 || true
    grep -E "Test unit written to|artifact_prefix" "$log" | sed 's/^/  /' || true
    continue
  fi
  # The last status line: inputs run, coverage (edges, features), corpus.
  figures=$(grep -E "^#[0-9]+.*cov: " "$log" | tail -1 | sed -E 's/ (lim|rss|L): [^ ]+//g') || true
  echo "$name: ok  $figures"

  if [ "$grow" -eq 1 ]; then
    before=$(find "$corpus" -type f | wc -l)
    "$binary" -merge=1 "$corpus" "$work/$name" >>"$log" 2>&1
    after=$(find "$corpus" -type f | wc -l)
    echo "  corpus $corpus: $before -> $after inputs"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing failed for: ${failed[*]} (inputs kept in $findings, logs in $logs)" >&2
  exit 1
fi
echo "All ${#targets[@]} fuzzers ran ${seconds} s each without a finding."
