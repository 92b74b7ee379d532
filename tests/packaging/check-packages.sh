#!/usr/bin/env bash
# check-packages.sh BUILD UNIT PRIVATEDIR CXX
# Installs BUILD into a scratch root and checks that the installed programs
# load their libraries from the installed private folder and that the
# installed headers compile; builds the Debian packages and checks them with
# lintian, their split (the document service and the database tool without
# the widgets) and the conffile; rates the document service's unit with
# systemd-analyze.
set -euo pipefail
build=$1 unit=$2 privatedir=$3 cxx=$4

for tool in cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The installed tree: each program finds the project's libraries beside
# itself in the private folder, not in the build tree.
DESTDIR=$work/root cmake --install "$build" >/dev/null
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
root=$work/root$prefix
for program in bin/zelvano-docservice bin/zelvano-dbinit bin/zelvano-host "$privatedir/CZelvano.so"; do
  [ -e "$root/$program" ] || fail "$program is not installed"
  ldd "$(realpath "$root/$program")" > "$work/ldd"
  ! grep -q 'not found' "$work/ldd" || fail "$program misses libraries: $(grep 'not found' "$work/ldd")"
  while read -r library; do
    case $library in
      "$(realpath "$root/$privatedir")"/*) ;;
      *) fail "$program loads $library from outside the installed private folder" ;;
    esac
  done < <(awk '/lib(Velbor|VZelvano)/ { print $3 }' "$work/ldd" | xargs -r realpath)
done
for file in share/zelvano/sql/schema.sql share/zelvano/sql/seed.sql share/zelvano/sql/roles.sql include/zelvano/CZelvano.h; do
  [ -f "$root/$file" ] || fail "$file is not installed"
done
# A host that loads the module compiles against the installed headers alone.
echo '#include <CZelvano.h>' > "$work/host.cpp"
"$cxx" -std=c++20 -fsyntax-only -I"$root/include/zelvano" "$work/host.cpp" \
  || fail "the installed headers do not compile on their own"

# The packages.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb() { ls "$work/packages/$1"_*.deb 2>/dev/null || fail "no package $1"; }
for package in zelvano-common zelvano-appserver zelvano-host zelvano-dev zelvano-docservice zelvano-dbinit; do
  deb "$package" >/dev/null
done
lintian --fail-on error "$work"/packages/*.deb > "$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log"; fail "lintian found errors"; }

# Each listing is read whole before it is searched: grep -q stops at its first
# match, and under pipefail the writer's broken pipe would fail the check.
depends() { dpkg-deb -f "$(deb "$1")" Depends; }
for package in zelvano-docservice zelvano-dbinit zelvano-common zelvano-appserver; do
  ! grep -q libqt6widgets <<<"$(depends "$package")" || fail "$package depends on the widgets: $(depends "$package")"
  ! grep -q libqt6pdf <<<"$(depends "$package")" || fail "$package depends on Qt PDF: $(depends "$package")"
done
grep -q libqt6widgets <<<"$(depends zelvano-host)" || fail "zelvano-host does not depend on the widgets"
grep -q libqt6pdf <<<"$(depends zelvano-host)" || fail "zelvano-host does not depend on Qt PDF"
grep -q 'zelvano-common (= ' <<<"$(depends zelvano-docservice)" || fail "zelvano-docservice does not depend on zelvano-common"
conffiles=$(dpkg-deb --info "$(deb zelvano-docservice)" conffiles)
grep -qx /etc/zelvano/docservice.conf <<<"$conffiles" \
  || fail "the document service's settings are not a conffile"
contents=$(dpkg-deb --contents "$(deb zelvano-docservice)")
grep -q '/systemd/system/zelvano-docservice.service$' <<<"$contents" \
  || fail "the document service's unit is not in its package"

# The unit's exposure, where systemd-analyze can rate a unit file offline.
if systemd-analyze security --offline=true --threshold=20 "$unit" > "$work/security.log" 2>&1; then
  tail -n 1 "$work/security.log"
elif grep -q 'Overall exposure' "$work/security.log"; then
  cat "$work/security.log"; fail "the document service's unit is exposed above 2.0"
else
  echo "systemd-analyze cannot rate the unit here: $(tail -n 1 "$work/security.log")"
fi
echo "packages: $(cd "$work/packages" && echo *.deb)"
