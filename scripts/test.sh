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
# The two programs also build in Release (-O3), where the compiler warns differently.
cmake --preset release
cmake --build --preset release -j "$jobs" --target library-client reference-service
ctest --preset default -j "$jobs"
