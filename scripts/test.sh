#!/bin/bash
# Installs what is needed, builds everything with the tests and runs them all:
# unit and widget tests offscreen, then the real program under Xvfb; then the
# same suite under AddressSanitizer + UndefinedBehaviorSanitizer, the engine,
# file-reader and form-host tests under ThreadSanitizer, and a short run of
# every fuzzer (a clang build of the whole program). Any sanitizer report
# fails the run. The windows stage cross-builds the engine and
# velko-crc32sum with mingw-w64 and runs their tests, and a comparison with
# the Linux tool, under Wine. The windows-gui stage builds the window for
# Windows against the static Qt that scripts/build-qt-windows.sh caches
# outside the repository and uses it under Wine on Xvfb; without that cache
# it says so in one line and passes, since building the Qt takes longer than
# a whole CI run.
#
# VELKO_STAGES picks stages (default: "release windows windows-gui asan tsan
# fuzz"); each stage builds in its own folder: build, build-windows,
# build-asan, build-tsan, build-fuzz, build-windows-gui.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"

# No include may point up the layers; checked before anything is built, and
# the check itself is shown to catch planted upward includes. Every C++ file
# is as its folder's .clang-format writes it, likewise shown to catch one.
"$root/scripts/check-layers.sh"
"$root/tests/layers/check-layers-test.sh"
"$root/scripts/check-format.sh"
"$root/tests/format/check-format-test.sh"

stages=${VELKO_STAGES:-release windows windows-gui asan tsan fuzz}
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
supp="$root/tests/sanitizers"

banner() { printf '\n===== %s (%s) =====\n' "$1" "$(date -u +%H:%M:%S)"; }

# Fails when a sanitizer wrote a report anywhere, also from a process whose
# exit status nobody checked (the program under Xvfb, a tool a test started).
check_reports() {
  local dir=$1
  if compgen -G "$dir/report.*" >/dev/null; then
    echo "Sanitizer reports:" >&2
    for f in "$dir"/report.*; do
      echo "--- $f" >&2
      cat "$f" >&2
    done
    return 1
  fi
}

# Fresh report folder; the options every sanitized process inherits.
sanitizer_env() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir"
  # Some tests run the tool as another user.
  chmod 1777 "$dir"
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:log_path=$dir/report"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$dir/report"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$dir/report"
}

stage_release() {
  banner "Release build and the whole suite"
  # Every warning GCC gives is an error here: a new one fails the run.
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=ON -DVELKO_WERROR=ON \
    "${launcher[@]}"
  cmake --build "$root/build" -j"$jobs"
  cd "$root/build"
  ctest --output-on-failure --no-tests=error --timeout 600 -j"$jobs"
}

# The fastest CRC kernel tier the processor offers, as the kernel reports its
# flags: the Windows build must choose the same one at run time under Wine.
expected_tier() {
  local flags
  flags=" $(grep -m1 '^flags' /proc/cpuinfo | cut -d: -f2) "
  has() { for f; do [[ $flags == *" $f "* ]] || return 1; done; }
  if has avx512f avx512bw avx512vl vpclmulqdq avx2 pclmulqdq sse4_1; then echo vpclmul512
  elif has avx2 vpclmulqdq pclmulqdq sse4_1; then echo vpclmul256
  elif has pclmulqdq sse4_1; then echo pclmul128
  else echo slice16
  fi
}

stage_windows() {
  banner "Windows build (mingw-w64): engine and velko-crc32sum tests under Wine"
  local out="$root/build-windows"
  # The Linux tool the Windows one is compared with; no Qt needed.
  cmake -S "$root" -B "$out/linux-cli" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=OFF \
    -DVELKO_ENGINE_AND_CLI_ONLY=ON "${launcher[@]}"
  cmake --build "$out/linux-cli" --target velko-crc32sum -j"$jobs"
  cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVELKO_BUILD_TESTS=ON -DVELKO_LINUX_CRC32SUM="$out/linux-cli/cli/velko-crc32sum" "${launcher[@]}"
  cmake --build "$out" -j"$jobs"
  cd "$out"
  # No display: Wine runs console programs headless.
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY VELKO_EXPECT_TIER="$(expected_tier)" \
    ctest --output-on-failure --no-tests=error --timeout 600 -j"$jobs" || status=$?
  WINEPREFIX="$out/wine-prefix" wineserver -k 2>/dev/null || true
  return $status
}

stage_windows_gui() {
  banner "Windows build of the window (mingw-w64, static Qt) under Wine on Xvfb"
  local qt
  qt=$("$root/scripts/build-qt-windows.sh" --print)
  if ! "$root/scripts/build-qt-windows.sh" --check; then
    echo "windows-gui: skipped, no static Qt for Windows in $qt (scripts/build-qt-windows.sh builds it, in about 2 hours)"
    return 0
  fi
  local out="$root/build-windows-gui"
  cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
    -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=ON "${launcher[@]}"
  # The program and the platform layer's tables (offscreen under Wine); the
  # engine's and the command line's are the windows stage's.
  cmake --build "$out" --target velko-crc32 platform_tests -j"$jobs"
  cd "$out"
  local status=0
  ctest --output-on-failure --no-tests=error --timeout 600 -R '^(platform_tests|e2e\.WindowsWindowUnderWine)$' \
    || status=$?
  WINEPREFIX="$out/wine-prefix" wineserver -k 2>/dev/null || true
  return $status
}

stage_asan() {
  banner "AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
  cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=ON \
    -DVELKO_SANITIZE=address,undefined "${launcher[@]}"
  cmake --build "$root/build-asan" -j"$jobs"
  sanitizer_env "$root/build-asan/sanitizer-reports"
  cd "$root/build-asan"
  local status=0
  ctest --output-on-failure --no-tests=error --timeout 900 -j"$jobs" || status=$?
  check_reports "$root/build-asan/sanitizer-reports"
  return $status
}

stage_tsan() {
  banner "ThreadSanitizer: engine, file-reader, form-host, reader-pool, command-line, signature and window signature tests"
  cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=ON \
    -DVELKO_SANITIZE=thread "${launcher[@]}"
  # The form host decodes pictures and warms the font list on worker threads;
  # velko-crc32sum reads several files at once.
  # Signatures are checked on a worker thread in the window and stopped from
  # another when overtaken.
  cmake --build "$root/build-tsan" --target engine_tests platform_tests cli_tests \
    signature_tests signed_verdict_tests -j"$jobs"
  sanitizer_env "$root/build-tsan/sanitizer-reports"
  # The thread sanitizer needs the address layout without randomisation on
  # newer kernels.
  local status=0
  setarch "$(uname -m)" -R "$root/build-tsan/tests/engine/engine_tests" --gtest_brief=1 || status=$?
  QT_QPA_PLATFORM=offscreen setarch "$(uname -m)" -R "$root/build-tsan/tests/platform/platform_tests" \
    --gtest_brief=1 || status=$?
  # The runs that read with several threads (the tool itself is built with
  # the sanitizer and reports into the same folder).
  setarch "$(uname -m)" -R "$root/build-tsan/tests/cli/cli_tests" --gtest_brief=1 \
    --gtest_filter='TreeTest.*:CliTest.ProgressOfManyFiles*:CliTest.CtrlC*:DigestCliTest.Mixed*:CliTest.AnEntrySwapped*:CliTest.OutputThatCannotBeWritten*' \
    || status=$?
  setarch "$(uname -m)" -R "$root/build-tsan/tests/signature/signature_tests" --gtest_brief=1 || status=$?
  # The window's own: Qt and fontconfig are not built with the sanitizer, and
  # their locks (and the form host's warm-ups behind them) are invisible to
  # it, so only accesses from our own code are checked there.
  TSAN_OPTIONS="$TSAN_OPTIONS:ignore_noninstrumented_modules=1" QT_QPA_PLATFORM=offscreen \
    setarch "$(uname -m)" -R "$root/build-tsan/tests/app/signed_verdict_tests" --gtest_brief=1 || status=$?
  check_reports "$root/build-tsan/sanitizer-reports"
  return $status
}

stage_fuzz() {
  banner "clang build of the whole program and a short run of every fuzzer"
  cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DVELKO_BUILD_FUZZ=ON -DVELKO_SANITIZE=address,undefined "${launcher[@]}"
  cmake --build "$root/build-fuzz" -j"$jobs"
  # libFuzzer prints its own reports and stops at the first one.
  export ASAN_OPTIONS="detect_leaks=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  cd "$root/build-fuzz"
  ctest --output-on-failure --no-tests=error -L fuzz -j"$jobs"
}

# Every stage runs even when an earlier one failed, so one run shows all.
failed=()
for stage in $stages; do
  case $stage in
  release | windows | windows-gui | asan | tsan | fuzz) ;;
  *)
    echo "unknown stage $stage (release, windows, windows-gui, asan, tsan, fuzz)" >&2
    exit 2
    ;;
  esac
  start=$SECONDS
  set +e
  (
    set -e
    "stage_${stage//-/_}"
  )
  status=$?
  set -e
  printf '===== stage %s: %s in %d s\n' "$stage" "$([ $status -eq 0 ] && echo passed || echo FAILED)" \
    $((SECONDS - start))
  ((status == 0)) || failed+=("$stage")
done
if ((${#failed[@]})); then
  banner "FAILED stages: ${failed[*]}"
  exit 1
fi
banner "all stages passed: $stages"
