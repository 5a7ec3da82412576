#!/usr/bin/env bash
# Installs the Debian package on this machine, plays it from its installed files and
# removes it again; for a throwaway machine (CI), as root:
#   scripts/test-package.sh [BUILD]   (the package made by scripts/package.sh in BUILD)
# Checks: the programs answer --version and --help; the installed launcher starts the
# installed local server, which takes a login from the installed program under Xvfb
# (tests/e2e/test_deb.py, to the lobby); `apt-get remove` leaves none of the package's
# files behind.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
DEB=$(ls "$BUILD"/tolvan_*.deb)
[ "$(id -u)" -eq 0 ] || { echo "test-package: run as root (it installs the package)" >&2; exit 2; }

BINDIR=/usr/games
LIST=$(mktemp)
trap 'rm -f "$LIST"; if dpkg -s tolvan >/dev/null 2>&1; then apt-get remove -y -q tolvan >/dev/null 2>&1 || true; fi' EXIT

echo "test-package: apt-get install $DEB"
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$DEB" >/dev/null
dpkg -L tolvan >"$LIST"

# A user's PATH has /usr/games; root's has not.
version=$(PATH="$PATH:$BINDIR" tolvan --version)
echo "test-package: tolvan --version: $version"
[ "$version" = "tolvan $(dpkg-query -W -f='${Version}' tolvan)" ] || { echo "test-package: wrong version" >&2; exit 1; }
help=$(PATH="$PATH:$BINDIR" tolvan-server --help)
echo "test-package: tolvan-server --help: ${help%%$'\n'*}"
PATH="$PATH:$BINDIR" tolvan-server --version
set +e
PATH="$PATH:$BINDIR" tolvan --no-such-option >/dev/null 2>&1
status=$?
set -e
[ "$status" -eq 2 ] || { echo "test-package: an unknown option exited $status, not 2" >&2; exit 1; }
man -w 6 tolvan tolvan-server tolvan-play >/dev/null

echo "test-package: the installed launcher, server and program (tests/e2e/test_deb.py)"
TOLVAN_INSTALLED_BINDIR=$BINDIR TOLVAN_BUILD_DIR="$BUILD" timeout 300 \
  python3 tests/e2e/test_deb.py InstalledPackageTest

echo "test-package: apt-get remove tolvan"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q tolvan >/dev/null
if dpkg -s tolvan >/dev/null 2>&1; then
  echo "test-package: the package is still known to dpkg:" >&2
  dpkg -s tolvan | head -3 >&2
  exit 1
fi
left=0
while read -r path; do
  # Folders the package shared with others (/usr, /usr/share/man/man6) stay.
  if [ -e "$path" ] && [ ! -d "$path" ]; then echo "test-package: left behind: $path" >&2; left=1; fi
done <"$LIST"
for dir in /usr/share/tolvan /usr/share/doc/tolvan /usr/lib/tolvan /usr/lib/*/tolvan; do
  if [ -e "$dir" ]; then echo "test-package: left behind: $dir" >&2; left=1; fi
done
[ "$left" -eq 0 ] || exit 1
echo "test-package: ok"
