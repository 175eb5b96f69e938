#!/usr/bin/env bash
# Installs what is missing, builds, starts the local reference service and runs the client
# against it; the service stops when the client ends.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

bash scripts/setup.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)" --target library-client reference-service

# As root Qt WebEngine refuses to start unless Chromium's sandbox is off.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

SERVICE_HOME="${XDG_STATE_HOME:-$HOME/.local/state}/library-reference-service"
mkdir -p "$SERVICE_HOME"
./build/server/reference-service --port 8765 --demo full \
    --database "$SERVICE_HOME/service.db" --data-dir "$SERVICE_HOME/files" &
SERVICE_PID=$!
trap 'kill "$SERVICE_PID" 2>/dev/null || true; wait "$SERVICE_PID" 2>/dev/null || true' EXIT

# The first start draws the demo library (a few seconds); the client starts once the port answers.
for _ in $(seq 1 600); do
  if (exec 3<>/dev/tcp/127.0.0.1/8765) 2>/dev/null; then break; fi
  if ! kill -0 "$SERVICE_PID" 2>/dev/null; then echo "reference-service did not start" >&2; exit 1; fi
  sleep 0.1
done

./build/app/library-client
