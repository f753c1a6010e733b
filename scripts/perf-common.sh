# shellcheck shell=bash
# Shared by scripts/soak.sh and scripts/bench.sh (sourced, from the project root): building
# their programs, their own Wine prefix (build/wineprefix-perf, or Z7_PERF_PREFIX), started
# now and stopped when the script ends, and the paths both use.

mkdir -p build/perf

perf_build() { # preset targets...
    local preset=$1; shift
    [ -f "build/$preset/CMakeCache.txt" ] || cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j2 --target "$@" >"build/perf/build-$preset.log" 2>&1 || {
        cat "build/perf/build-$preset.log" >&2
        exit 1
    }
}

perf_start_prefix() {
    local prefix=${Z7_PERF_PREFIX:-build/wineprefix-perf}
    scripts/wine-prefix.sh create "$prefix"
    # shellcheck disable=SC2064 # the prefix is fixed now
    trap "scripts/wine-prefix.sh stop '$prefix'" EXIT
    WINEPREFIX=$(realpath "$prefix")
    export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
}

winpath() { printf 'Z:%s' "$(realpath -m "$1" | tr / '\\')"; }

# shellcheck disable=SC2034 # used by the scripts that source this
wine64=/usr/lib/wine/wine64 x64=build/x64/bin x86=build/x86/bin
