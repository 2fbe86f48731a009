#!/usr/bin/env bash
# Fuzz smoke: builds the libFuzzer targets (clang, ASan, UBSan) into build-fuzz,
# replays the committed regression inputs of fuzz/regressions/, then fuzzes every
# target for a short while, all in parallel. Fails on any finding: a crash, a
# sanitizer report, a broken invariant, a hang (10 s) or a memory blow-up.
#
#   FUZZ_SECONDS    seconds per target (default 20; the long run uses 1800)
#   FUZZ_FORK       libFuzzer worker processes per target (default: one process);
#                   FUZZ_FORK_<target> overrides it for one target
#   FUZZ_BUILD_DIR  build folder (default build-fuzz)
#   FUZZ_OUT        folder for corpora, logs, findings and a copy of the binaries
#                   (default: the build folder, binaries used in place)
#   FUZZ_TARGETS    space-separated subset of targets (default: every one built)
#
# The long run: FUZZ_SECONDS=1800 FUZZ_OUT=build-fuzz/long FUZZ_FORK_markdown=3 bash tests/suites/fuzz.sh
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}

# libstdc++ 12's <expected> needs clang 16 or newer; cmake/std_expected.cmake
# gives it the feature value it checks (see docs/reliability.md).
cxx=""
for v in 19 18 17 16; do
  if command -v "clang++-$v" >/dev/null; then cxx=clang++-$v; cc=clang-$v; break; fi
done
if [ -z "$cxx" ]; then
  echo "fuzz: clang 16 or newer is needed (Debian packages clang-16 and libclang-rt-16-dev)"
  exit 1
fi

echo "fuzz: configuring $build with $cxx"
mkdir -p "$build"
if ! CC=$cc CXX=$cxx cmake -S . -B "$build" -G Ninja -DQUILLBOOK_FUZZ=ON -DQUILLBOOK_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS=-fno-sanitize-recover=all \
    -DCMAKE_C_FLAGS=-fno-sanitize-recover=all >"$build/configure.log" 2>&1; then
  cat "$build/configure.log"; echo "fuzz: configure failed"; exit 1
fi
if ! cmake --build "$build" --target fuzzers; then
  echo "fuzz: build failed"; exit 1
fi

targets=${FUZZ_TARGETS:-$(cd "$build" && ls fuzz_* 2>/dev/null | sed 's/^fuzz_//' | tr '\n' ' ')}
if [ -z "$targets" ]; then echo "fuzz: no targets built"; exit 1; fi

out=${FUZZ_OUT:-$build}
bin=$build
if [ -n "${FUZZ_OUT:-}" ]; then
  # A private copy, so that rebuilding during a long run changes nothing under it.
  mkdir -p "$out/bin"
  for t in $targets; do cp "$build/fuzz_$t" "$out/bin/"; done
  bin=$out/bin
fi

failed=()
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}

# 1. Every committed finding stays fixed.
for t in $targets; do
  inputs=("fuzz/regressions/$t"/*)
  [ -e "${inputs[0]}" ] || continue
  if ! "$bin/fuzz_$t" "${inputs[@]}" >"$out/regressions-$t.log" 2>&1; then
    echo "fuzz: a regression input of $t fails again ($out/regressions-$t.log):"
    grep -E 'Running:|invariant failed|ERROR|runtime error|SUMMARY' "$out/regressions-$t.log" | head -10
    failed+=("$t (regressions)")
  fi
done

# 2. Seeds from the tests and examples, then a short run of every target in parallel.
python3 fuzz/make_seeds.py "$root" "$out/corpus" || { echo "fuzz: seeding failed"; exit 1; }
mkdir -p "$out/findings" "$out/logs"
pids=()
for t in $targets; do
  mkdir -p "$out/corpus/$t"
  dict=(); [ -f "fuzz/$t.dict" ] && dict=("-dict=fuzz/$t.dict")
  forkvar=FUZZ_FORK_$t; workers=${!forkvar:-${FUZZ_FORK:-}}
  fork=(); [ -n "$workers" ] && fork=("-fork=$workers")
  "$bin/fuzz_$t" "$out/corpus/$t" "${dict[@]}" "${fork[@]}" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=65536 -len_control=200 -print_final_stats=1 \
    -artifact_prefix="$out/findings/$t-" >"$out/logs/$t.log" 2>&1 &
  pids+=("$!:$t")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; t=${entry#*:}
  if wait "$pid"; then
    stats=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|cov:)' "$out/logs/$t.log" | tail -1 | sed -E 's/ +/ /g')
    echo "fuzz: $t ok: $stats"
  else
    echo "fuzz: $t FAILED, log $out/logs/$t.log:"
    grep -E 'invariant failed|ERROR|runtime error|SUMMARY|Test unit written|timeout' "$out/logs/$t.log" | head -10
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  printf 'fuzz: finding in %s\n' "${failed[@]}"
  exit 1
fi
echo "fuzz: all $(echo "$targets" | wc -w) targets ran ${seconds}s without a finding"
