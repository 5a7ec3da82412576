#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks it:
#   scripts/package.sh [BUILD]      (default: build/)  ->  BUILD/tolvan_VERSION_ARCH.deb
# The package is CPack's, from the build's install rules; the checks are the ones a
# distribution would run: lintian (any error fails; warnings are printed), the AppStream
# record (appstreamcli, without the network: the screenshots' addresses are not
# fetched) and the menu entry (desktop-file-validate), on the package's own files.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build}")
[ -f "$BUILD/CPackConfig.cmake" ] || { echo "package: $BUILD is not a configured full build" >&2; exit 2; }

rm -f "$BUILD"/tolvan_*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null)
DEB=$(ls "$BUILD"/tolvan_*.deb)
echo "package: $DEB ($(du -h "$DEB" | cut -f1))"

# lintian refuses to be run as root only with a warning; its exit code counts errors.
echo "package: lintian"
lintian --display-info "$DEB" 2>&1 | grep -v "running with root privileges" | sed 's/^/  /' || true
if lintian "$DEB" 2>/dev/null | grep -q "^E:"; then
  echo "package: lintian reports errors" >&2
  exit 1
fi

STAGE=$(mktemp -d)
trap 'rm -rf "$STAGE"' EXIT
dpkg-deb -x "$DEB" "$STAGE"
echo "package: appstreamcli validate"
appstreamcli validate --no-net --pedantic "$STAGE"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$STAGE"
echo "package: desktop-file-validate"
desktop-file-validate "$STAGE"/usr/share/applications/*.desktop
echo "package: manual pages"
for page in "$STAGE"/usr/share/man/man6/*.6.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "package: $(basename "$page"): $warnings" >&2
    exit 1
  fi
done
echo "package: ok"
