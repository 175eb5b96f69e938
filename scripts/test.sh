#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

bash scripts/setup.sh

# As root Qt WebEngine refuses to start with Chromium's sandbox on; tests need no display.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR="$(mktemp -d)"
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

jobs="$(nproc)"
cmake --preset default
cmake --build --preset default -j "$jobs"
# The programs also build in Release (-O3), where the compiler warns differently: the package
# preset, which packs the client's Debian package; the package_check test validates it and starts
# the client from its files.
cmake --preset package
cmake --build --preset package -j "$jobs" --target all package
ctest --preset default -j "$jobs"

# The suites that never start Qt WebEngine, again under AddressSanitizer and
# UndefinedBehaviorSanitizer (the asan preset): any report fails its test.
sanitized=(pages_tests service_tests flow_tests reader_core_tests loan_task_tests annotation_document_tests
           citation_tests reference_service_tests)
cmake --preset asan
# The build runs an instrumented helper (the archive's pictures): its leaks are not under test.
ASAN_OPTIONS=detect_leaks=0 cmake --build --preset asan -j "$jobs" --target "${sanitized[@]}"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
  LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --preset asan -j "$jobs" -R "^($(IFS='|'; echo "${sanitized[*]}"))\$"
