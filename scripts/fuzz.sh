#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs each one, one after the other,
# from its seed corpus in fuzz/corpus/<target>.
#
#   scripts/fuzz.sh [runs] [--seconds S] [--only TARGET]...
#       runs        executions per target (default 1000000)
#       --seconds   also stop each target after S seconds
#       --only      run only the named target (repeatable)
#   scripts/fuzz.sh --coverage TARGET [runs]
#       line coverage of the target's code after `runs` executions, from its seeds and
#       from an empty corpus (an instrumented build in build/fuzz-coverage)
#
# New inputs that a run finds go to build/fuzz/corpus/<target> (the seeds in the tree
# stay as they are); an input that fails a target is kept in build/fuzz/findings. Prints
# one line per target; exits non-zero when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1000000
seconds=0
only=()
coverage=""
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds=${2:?--seconds needs a number}; shift 2 ;;
        --only) only+=("${2:?--only needs a target}"); shift 2 ;;
        --coverage) coverage=${2:?--coverage needs a target}; shift 2 ;;
        [0-9]*) runs=$1; shift ;;
        *) echo "usage: scripts/fuzz.sh [runs] [--seconds S] [--only TARGET]... | --coverage TARGET [runs]" >&2; exit 2 ;;
    esac
done

compiler=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$compiler" ]; then
    echo "fuzz.sh: clang++ not found (scripts/install-deps.sh installs clang-14)" >&2
    exit 1
fi
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

build() { # folder [cmake options]
    local dir=$1; shift
    mkdir -p "$dir"
    if ! { cmake -S fuzz -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=None "$@" \
            && cmake --build "$dir" -j "$jobs"; } >"$dir/build.log" 2>&1; then
        cat "$dir/build.log" >&2
        echo "fuzz.sh: building the fuzz targets failed (log: $dir/build.log)" >&2
        exit 1
    fi
}

# --coverage: the share of the target's source lines run, seeded and unseeded.
if [ -n "$coverage" ]; then
    suffix=${compiler##*clang++}
    profdata=$(command -v "llvm-profdata$suffix" || command -v llvm-profdata)
    cov=$(command -v "llvm-cov$suffix" || command -v llvm-cov)
    out=build/fuzz-coverage
    build "$out" -DZ7_FUZZ_COVERAGE=ON
    bin=$out/bin/$coverage
    [ -x "$bin" ] || { echo "fuzz.sh: no target $coverage" >&2; exit 2; }
    for start in seeded empty; do
        work=$out/corpus-$start
        rm -rf "$work" && mkdir -p "$work"
        [ "$start" = seeded ] && cp -r "fuzz/corpus/$coverage/." "$work/"
        # The corpus the run ends with, replayed by the instrumented binary.
        LLVM_PROFILE_FILE=/dev/null nice -n 10 "$bin" "$work" -runs="$runs" -seed=1 >"$out/$start.log" 2>&1
        rm -f "$out/$start.profraw"
        LLVM_PROFILE_FILE="$out/$start.profraw" "$bin" -runs=0 "$work" >>"$out/$start.log" 2>&1
        "$profdata" merge -sparse "$out/$start.profraw" -o "$out/$start.profdata"
        echo "== $coverage, $start corpus, $runs runs ($(ls "$work" | wc -l) inputs kept): lines of the code under test"
        "$cov" report "$bin" -instr-profile="$out/$start.profdata" \
            -ignore-filename-regex="^($PWD/fuzz|/usr)/" | sed -n '1,2p;/\.cpp/p;$p' | grep -v '^-*$'
    done
    exit 0
fi

out=build/fuzz
build "$out"
mapfile -t targets <"$out/targets.txt"
[ ${#only[@]} -gt 0 ] && targets=("${only[@]}")

limits=(-runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
[ "$seconds" -gt 0 ] && limits+=(-max_total_time="$seconds")
status=0
printf '%-24s %10s %8s %8s %8s %8s  %s\n' target runs seconds cov ft corpus result
for target in "${targets[@]}"; do
    work=$out/corpus/$target
    findings=$out/findings/$target
    mkdir -p "$work" "$findings"
    log=$out/$target.log
    start=$(date +%s%N)
    result=ok
    nice -n 10 "$out/bin/$target" "$work" "fuzz/corpus/$target" "${limits[@]}" \
        -artifact_prefix="$findings/" >"$log" 2>&1 || result="FAILED (log: $log)"
    tenths=$(( ($(date +%s%N) - start) / 100000000 ))
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
    cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
    corpus=$(echo "$last" | sed -n 's/.*corp: \([0-9]*\).*/\1/p')
    printf '%-24s %10s %6d.%d %8s %8s %8s  %s\n' "$target" "${executed:-?}" $((tenths / 10)) $((tenths % 10)) \
        "${cov:-?}" "${ft:-?}" \
        "${corpus:-?}" "$result"
    if [ "$result" != ok ]; then
        status=1
        grep -E 'ERROR: |property failed|SUMMARY: ' "$log" | head -5 >&2 || true
    fi
done
exit $status
