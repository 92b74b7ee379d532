#!/usr/bin/env bash
# check-packages.sh BUILD PRIVATEDIR CXX
# Installs BUILD into a scratch root and checks that the installed programs
# load their libraries from the installed private folder and that the
# installed headers compile; installs it with another prefix and checks that
# everything lands below it, the unit naming the program and settings there,
# also with other installs running from the build tree at once; builds the
# Debian packages and checks them with lintian (no error, no program without
# its manual page), their split (the document service and
# the database tool without the widgets), their dependencies and the
# conffile, the reminders' program, unit and timer in the application
# server's package with nothing that enables the timer; rates the installed
# units with systemd-analyze.
set -euo pipefail
build=$1 privatedir=$2 cxx=$3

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
for program in bin/zelvano-docservice bin/zelvano-dbinit bin/zelvano-recordatorios bin/zelvano-host "$privatedir/CZelvano.so"; do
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
# The installed unit names the installed program and settings.
unit=$(ls "$work"/root/{lib,usr/lib}/systemd/system/zelvano-docservice.service 2>/dev/null | head -n 1 || true)
[ -n "$unit" ] || fail "the document service's unit is not installed"
grep -qx "ExecStart=$prefix/bin/zelvano-docservice serve --config /etc/zelvano/docservice.conf" "$unit" \
  || fail "the installed unit starts $(grep '^ExecStart=' "$unit")"
[ -f "$work/root/etc/zelvano/docservice.conf" ] || fail "the settings are not installed in /etc/zelvano"
# The reminders' unit names the installed program and its environment file;
# its timer is installed beside it.
reminders_unit=$(dirname "$unit")/zelvano-recordatorios.service
[ -f "$reminders_unit" ] || fail "the reminders' unit is not installed beside the document service's"
[ -f "$(dirname "$unit")/zelvano-recordatorios.timer" ] || fail "the reminders' timer is not installed"
grep -qx "ExecStart=$prefix/bin/zelvano-recordatorios \$ZELVANO_RECORDATORIOS_OPCIONES" "$reminders_unit" \
  || fail "the reminders' unit starts $(grep '^ExecStart=' "$reminders_unit")"
grep -qx "EnvironmentFile=-/etc/default/zelvano-recordatorios" "$reminders_unit" \
  || fail "the reminders' unit reads $(grep '^EnvironmentFile=' "$reminders_unit")"
for program in zelvano-host zelvano-docservice zelvano-dbinit zelvano-recordatorios; do
  [ -f "$root/share/man/man1/$program.1.gz" ] || fail "the manual page of $program is not installed"
done

# Another prefix at install time: everything below it, the unit's
# ExecStart= and settings there too.
DESTDIR=$work/opt cmake --install "$build" --prefix /opt/zelvano >/dev/null
outside=$(cd "$work/opt" && find . -path ./opt/zelvano -prune -o ! -type d -print)
[ -z "$outside" ] || fail "installed with the prefix /opt/zelvano, outside it: $outside"
opt_unit=$work/opt/opt/zelvano/lib/systemd/system/zelvano-docservice.service
[ -f "$opt_unit" ] || fail "with the prefix /opt/zelvano the unit is not in /opt/zelvano/lib/systemd/system"
grep -qx "ExecStart=/opt/zelvano/bin/zelvano-docservice serve --config /opt/zelvano/etc/zelvano/docservice.conf" "$opt_unit" \
  || fail "with the prefix /opt/zelvano the unit starts $(grep '^ExecStart=' "$opt_unit")"
[ -f "$work/opt/opt/zelvano/etc/zelvano/docservice.conf" ] || fail "with the prefix /opt/zelvano the settings are not below it"
opt_reminders=$work/opt/opt/zelvano/lib/systemd/system/zelvano-recordatorios.service
grep -qx "ExecStart=/opt/zelvano/bin/zelvano-recordatorios \$ZELVANO_RECORDATORIOS_OPCIONES" "$opt_reminders" \
  && grep -qx "EnvironmentFile=-/opt/zelvano/etc/default/zelvano-recordatorios" "$opt_reminders" \
  || fail "with the prefix /opt/zelvano the reminders' unit is not below it or names what is not"
echo "ok: installed with the prefix /opt/zelvano, everything is below it"

# Installs from this build tree at once, as cpack beside cmake --install:
# each succeeds and its units name its own prefix.
for round in 1 2 3 4 5 6 7 8; do
  pids=()
  for place in a b c; do
    DESTDIR=$work/at-once-$place cmake --install "$build" --component appserver --prefix /opt/$place \
      >/dev/null 2>"$work/at-once-$place.log" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || { cat "$work"/at-once-*.log; fail "an install fails while another runs from the same build tree"; }
  done
  for place in a b c; do
    grep -qx "ExecStart=/opt/$place/bin/zelvano-recordatorios \$ZELVANO_RECORDATORIOS_OPCIONES" \
      "$work/at-once-$place/opt/$place/lib/systemd/system/zelvano-recordatorios.service" \
      || fail "installed at once with others, the prefix /opt/$place got another install's unit"
  done
  rm -rf "$work"/at-once-*
done
echo "ok: installs from one build tree at once each install their own units"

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
! grep -q 'no-manual-page' "$work/lintian.log" || { cat "$work/lintian.log"; fail "a program has no manual page"; }

# Each listing is read whole before it is searched: grep -q stops at its first
# match, and under pipefail the writer's broken pipe would fail the check.
depends() { dpkg-deb -f "$(deb "$1")" Depends; }
for package in zelvano-docservice zelvano-dbinit zelvano-common zelvano-appserver; do
  ! grep -q libqt6widgets <<<"$(depends "$package")" || fail "$package depends on the widgets: $(depends "$package")"
  ! grep -q libqt6pdf <<<"$(depends "$package")" || fail "$package depends on Qt PDF: $(depends "$package")"
  ! grep -q libqt6charts <<<"$(depends "$package")" || fail "$package depends on Qt Charts: $(depends "$package")"
done
grep -q libqt6widgets <<<"$(depends zelvano-host)" || fail "zelvano-host does not depend on the widgets"
grep -q libqt6pdf <<<"$(depends zelvano-host)" || fail "zelvano-host does not depend on Qt PDF"
grep -q libqt6charts <<<"$(depends zelvano-host)" || fail "zelvano-host does not depend on Qt Charts"
grep -q 'zelvano-common (= ' <<<"$(depends zelvano-docservice)" || fail "zelvano-docservice does not depend on zelvano-common"
for package in zelvano-host zelvano-docservice; do
  grep -q 'qt6-translations-l10n' <<<"$(depends "$package")" \
    || fail "$package does not depend on Qt's translations, its Qt texts would be English: $(depends "$package")"
done
conffiles=$(dpkg-deb --info "$(deb zelvano-docservice)" conffiles)
grep -qx /etc/zelvano/docservice.conf <<<"$conffiles" \
  || fail "the document service's settings are not a conffile"
contents=$(dpkg-deb --contents "$(deb zelvano-docservice)")
grep -q '/systemd/system/zelvano-docservice.service$' <<<"$contents" \
  || fail "the document service's unit is not in its package"
contents=$(dpkg-deb --contents "$(deb zelvano-appserver)")
for file in /bin/zelvano-recordatorios /systemd/system/zelvano-recordatorios.service \
    /systemd/system/zelvano-recordatorios.timer; do
  grep -q "$file\$" <<<"$contents" || fail "$file is not in the application server's package"
done
# Disabled by default: no maintainer script of the package enables the timer.
control=$(dpkg-deb --info "$(deb zelvano-appserver)")
! grep -qE '^ *[0-9]+ bytes, +[0-9]+ lines +[*]? *(postinst|preinst)' <<<"$control" \
  || fail "the application server's package has a maintainer script that may enable the timer: $control"

# The units' exposure, where systemd-analyze can rate a unit file offline.
for rated in "$unit" "$reminders_unit"; do
  if systemd-analyze security --offline=true --threshold=20 "$rated" > "$work/security.log" 2>&1; then
    tail -n 1 "$work/security.log"
  elif grep -q 'Overall exposure' "$work/security.log"; then
    cat "$work/security.log"; fail "$(basename "$rated") is exposed above 2.0"
  else
    echo "systemd-analyze cannot rate $(basename "$rated") here: $(tail -n 1 "$work/security.log")"
  fi
done
echo "packages: $(cd "$work/packages" && echo *.deb)"
