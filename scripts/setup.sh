#!/usr/bin/env bash
# Installs every Debian and npm package the build, the client, the tests and the benchmarks need.
# Idempotent and non-interactive; meant to run as root on a fresh Debian 12.
set -euo pipefail

APT_PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git ca-certificates
  # Qt 6: widgets, WebEngine (with its helper process), web channel, PDF
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  libqt6webenginecore6-bin qt6-webchannel-dev qt6-pdf-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools libgl-dev
  libqpdf-dev qpdf  # the reader: pages' rotation and boxes; the tests turn and crop pages
  # service client and helpers
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libzip-dev zlib1g-dev libpcre2-dev
  libxml2-dev  # the pages' rich text is rebuilt from libxml2's HTML parse
  # reference service
  libcpp-httplib-dev libsqlite3-dev libcairo2-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev openssl poppler-utils xvfb xauth
  # real books for the reader's tests (tests/realbooks): PDF manuals typeset by pdfTeX (latexdiff,
  # camlidl-doc) and an Arabic one with an outline (fonts-hosny-amiri), and the tools that make
  # variants of them
  latexdiff camlidl-doc fonts-hosny-amiri ghostscript
  # R's 2,415-page reference manual: the long real book of the reader's benchmarks
  r-doc-pdf
  # the accessibility test: a private D-Bus session and the AT-SPI bus with its registry
  dbus-daemon dbus-bin at-spi2-core
  # locale sources: the encoding test compiles an 8-bit locale from them
  locales
  # fonts used by the windows and the pages
  fonts-noto-core
  # the Debian package and its check (scripts/package-check.sh)
  dpkg-dev fakeroot lintian desktop-file-utils appstream curl jq
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm: this image ships Node.js with npm; Debian's nodejs/npm only where npm is missing.
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Pinned web libraries and fonts of the asset archive (assets/package.json + lock file).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ ! -f "$ROOT/assets/node_modules/.package-lock.json" ] ||
   ! cmp -s "$ROOT/assets/package-lock.json" "$ROOT/assets/.installed-lock.json"; then
  (cd "$ROOT/assets" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
  cp "$ROOT/assets/package-lock.json" "$ROOT/assets/.installed-lock.json"
fi
