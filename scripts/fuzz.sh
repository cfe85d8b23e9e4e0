#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Quillmarte developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every libFuzzer target of BUILD_DIR for SECONDS each, one after the
# other, starting from the seeds committed under fuzz/corpus/<target>/.
#
#   scripts/fuzz.sh BUILD_DIR SECONDS
#
# The committed seeds are copied into BUILD_DIR/fuzz-corpus/<target>/, where
# the fuzzer also keeps what it finds; fuzz/corpus/ is only read. Inputs that
# crash, leak or time out are saved under BUILD_DIR/fuzz-artifacts/<target>/,
# each run's output goes to BUILD_DIR/fuzz-logs/<target>.log. The exit status
# is non-zero when any target crashed, leaked, timed out or did not start.
set -uo pipefail

if [[ $# -ne 2 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "$1" 2>/dev/null && pwd) || {
    echo "fuzz: no build folder $1" >&2
    exit 2
}
seconds=$2
targets=(fuzz_vault_load fuzz_entries fuzz_import fuzz_onepux fuzz_kdbx fuzz_remote_name fuzz_native_frame)

dictionary_of() {
    case $1 in
    fuzz_entries | fuzz_import) echo "$source_dir/fuzz/entries.dict" ;;
    esac
}

# Every finding ends the run with an error and a stack trace; leaks are
# checked, third-party ones listed in tests/lsan.supp excepted.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

mkdir -p "$build_dir/fuzz-corpus" "$build_dir/fuzz-artifacts" "$build_dir/fuzz-logs"
summary=()
failed=0

for target in "${targets[@]}"; do
    binary="$build_dir/fuzz/$target"
    corpus="$build_dir/fuzz-corpus/$target"
    artifacts="$build_dir/fuzz-artifacts/$target"
    log="$build_dir/fuzz-logs/$target.log"

    if [[ ! -x $binary ]]; then
        echo "fuzz: $binary is missing; build the fuzz targets first (make fuzz)" >&2
        summary+=("$target: FAILED TO START (no binary at $binary)")
        failed=1
        continue
    fi

    mkdir -p "$corpus" "$artifacts"
    if ! cp -R "$source_dir/fuzz/corpus/$target/." "$corpus/"; then
        summary+=("$target: FAILED TO START (no seeds under fuzz/corpus/$target)")
        failed=1
        continue
    fi
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$artifacts/")
    dictionary=$(dictionary_of "$target")
    [[ -n $dictionary ]] && options+=(-dict="$dictionary")

    echo "== $target: ${seconds}s from $(find "$corpus" -type f | wc -l) inputs"
    "$binary" "${options[@]}" "$corpus" >"$log" 2>&1
    status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    saved=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)

    if [[ $status -eq 0 && -n $runs ]]; then
        summary+=("$target: $runs executions, $speed exec/s, ok")
        continue
    fi

    failed=1
    if grep -q "ERROR: LeakSanitizer" "$log"; then
        kind=LEAK
        # Found by the check at exit, after the last input: no input caused it.
        if grep -q "^Done [0-9]* runs" "$log"; then
            kind="LEAK AT EXIT"
            saved="nowhere (no single input)"
        fi
    elif grep -q "ERROR: libFuzzer: timeout" "$log"; then
        kind=TIMEOUT
    elif grep -q "ERROR: libFuzzer: out-of-memory" "$log"; then
        kind=OUT-OF-MEMORY
    elif [[ -z $runs && -z $saved ]]; then
        kind="FAILED TO START"
    else
        kind=CRASH
    fi
    echo "-- $target: $kind (exit status $status); the end of $log:" >&2
    tail -n 60 "$log" >&2
    summary+=("$target: $kind, ${runs:-0} executions, ${speed:-0} exec/s, input saved to ${saved:-nowhere}")
done

echo "== fuzzing summary (${seconds}s per target)"
printf '%s\n' "${summary[@]}"
exit "$failed"
