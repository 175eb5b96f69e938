#!/usr/bin/env bash
# Builds the client's Debian package (the `package` preset) and checks it: the desktop entry and
# the AppStream metadata validate, lintian finds no error, apt resolves its dependencies, and the
# client unpacked into a scratch folder, started with its desktop entry's Exec line, shows the
# login page of a reference service listening at the build's service address.
#   scripts/package-check.sh [--no-build]   (--no-build: check the package built last)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build-package"
APP_ID="id.ravona.LibraryClient"
cd "$ROOT"

fail() {
  echo "package-check: $*" >&2
  exit 1
}

if [ "${1:-}" != "--no-build" ]; then
  cmake --preset package
  # Builds the programs (and the reference service the start-up check talks to), then packs.
  cmake --build --preset package -j "$(nproc)" --target all package
fi

shopt -s nullglob
debs=("$BUILD"/library-client_*.deb)
shopt -u nullglob
[ "${#debs[@]}" -eq 1 ] || fail "expected one library-client_*.deb in $BUILD, found ${#debs[@]}"
DEB="${debs[0]}"
echo "package-check: $DEB"

SCRATCH="$(mktemp -d)"
service_pid=""
client_pid=""
cleanup() {
  if [ -n "$client_pid" ]; then kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; fi
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$SCRATCH"
}
trap cleanup EXIT

ROOTFS="$SCRATCH/root"
dpkg-deb -x "$DEB" "$ROOTFS"
for path in usr/bin/library-client usr/libexec/library-client/updater \
            usr/libexec/library-client/page-text-reader \
            usr/libexec/library-client/book-file-check \
            "usr/share/applications/$APP_ID.desktop" "usr/share/metainfo/$APP_ID.metainfo.xml" \
            usr/share/doc/library-client/copyright usr/share/doc/library-client/changelog.gz; do
  [ -e "$ROOTFS/$path" ] || fail "the package lacks /$path"
done
[ ! -e "$ROOTFS/usr/bin/reference-service" ] || fail "the reference service must not be packaged"

# The programs find libraries only where the system keeps them: no RPATH or RUNPATH.
for program in usr/bin/library-client usr/libexec/library-client/updater \
               usr/libexec/library-client/page-text-reader; do
  dynamic="$(readelf -d "$ROOTFS/$program")" || fail "readelf cannot read /$program"
  ! grep -qE '\((RPATH|RUNPATH)\)' <<<"$dynamic" || fail "/$program carries a library search path"
done

# Qt WebEngine cannot show a page without its helper process, which no library links to.
dpkg-deb -f "$DEB" Depends | grep -q 'libqt6webenginecore6-bin' ||
  fail "Depends lacks libqt6webenginecore6-bin"

desktop-file-validate "$ROOTFS/usr/share/applications/$APP_ID.desktop"
appstreamcli validate --no-net "$ROOTFS/usr/share/metainfo/$APP_ID.metainfo.xml"

# Errors fail the check; overriding one is not allowed, so the package carries no overrides.
[ ! -e "$ROOTFS/usr/share/lintian/overrides" ] || fail "the package carries lintian overrides"
lintian --fail-on error --info --tag-display-limit 0 "$DEB" >"$SCRATCH/lintian.txt" || {
  cat "$SCRATCH/lintian.txt"
  fail "lintian reports errors"
}
cat "$SCRATCH/lintian.txt"
! grep -q '^E: ' "$SCRATCH/lintian.txt" || fail "lintian reports errors"

# Every dependency must resolve from the configured archives (simulation only).
apt-get install -s "$DEB" >"$SCRATCH/apt.txt" 2>&1 || {
  cat "$SCRATCH/apt.txt" >&2
  fail "apt-get cannot install the package"
}
grep -q '^Inst library-client ' "$SCRATCH/apt.txt" || fail "apt-get would not install the package"

# The service address and partner compiled into the client.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
base_url="$(cache_value SERVICE_BASE_URL)"
client_id="$(cache_value CLIENT_ID)"
[[ "$base_url" =~ ^http://127\.0\.0\.1:([0-9]+)/?$ ]] ||
  fail "the start-up check needs a plain http://127.0.0.1:PORT service address, the build has '$base_url'"
port="${BASH_REMATCH[1]}"

# Waits until the command succeeds, failing with the logs when the process ends or time is up.
wait_until() {
  local what="$1" pid="$2" seconds="$3"
  shift 3
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      cat "$SCRATCH"/*.log >&2
      fail "$what"
    fi
    sleep 0.2
  done
}

# The reference service at that address, with its data in the scratch folder. Its first line on
# standard output is the bound port; it logs each request on standard error.
"$BUILD/server/reference-service" --port "$port" --demo small --data-dir "$SCRATCH/service" \
  >"$SCRATCH/service-out.log" 2>"$SCRATCH/service.log" &
service_pid=$!
wait_until "the reference service did not start on port $port (is the port in use?)" \
  "$service_pid" 60 grep -qx "$port" "$SCRATCH/service-out.log"

# Only the login page shows the partner's login logo: its request proves the page was rendered.
login_logo="$(curl -fsS -H "CLIENTID: $client_id" "$base_url/api/wl/mitra" | jq -er .data.logo_login)"
logo_request="GET /prod/img/logo/$login_logo 200"

# The client as a member's desktop starts it: the Exec line, the package's bin folder on PATH,
# a home of its own.
exec_line="$(sed -n 's/^Exec=//p' "$ROOTFS/usr/share/applications/$APP_ID.desktop")"
read -r -a command <<<"${exec_line//%[fFuUick]/}"
mkdir -p "$SCRATCH/home" "$SCRATCH/runtime"
chmod 700 "$SCRATCH/runtime"
(
  export HOME="$SCRATCH/home" XDG_RUNTIME_DIR="$SCRATCH/runtime"
  unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
  export PATH="$ROOTFS/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen
  # Chromium refuses to run as root with its sandbox on; a member's desktop never is root.
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  exec "${command[@]}"
) >"$SCRATCH/client.log" 2>&1 &
client_pid=$!

wait_until "the client did not show the login page" "$client_pid" 90 \
  grep -qF "$logo_request" "$SCRATCH/service.log"
started="$(readlink -f "/proc/$client_pid/exe")"
[ "$started" = "$(readlink -f "$ROOTFS/usr/bin/library-client")" ] ||
  fail "the Exec line started $started, not the packaged client"
echo "package-check: the packaged client showed the login page ($logo_request)"
