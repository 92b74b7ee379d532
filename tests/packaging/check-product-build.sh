#!/usr/bin/env bash
# check-product-build.sh SOURCE CACHE
# The product built as a packager builds it: in a clean Debian 12 root with
# only the packages scripts/setup installs, configuring with the tests stops
# and names the tests' packages (scripts/test --list); with -DBUILD_TESTING=OFF
# it configures, builds and makes its Debian packages with cpack.
#
# The root costs minutes, so it is made once in CACHE and reused while its
# stamp names the same packages; each run builds in a throw-away overlay on
# it. Needs root; skipped (77) without root or debootstrap, or when the
# package mirror (ZELVANO_DEBIAN_MIRROR, default deb.debian.org) cannot be
# reached.
set -euo pipefail
source=$(realpath "$1") cache=$(realpath -m "$2")
mirror=${ZELVANO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
suite=bookworm

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "a clean root needs root (chroot, mounts)"
for tool in debootstrap chroot curl; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

started=$SECONDS
work=$(mktemp -d)
cleanup() {
  set +e
  ! mountpoint -q "$work/root/proc" || umount "$work/root/proc"
  ! mountpoint -q "$work/root" || umount "$work/root"
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/debian-root.sh"

include=$("$source/scripts/setup" --list | paste -sd, -)
debian_root "$cache/debian12-setup" "$include" "the Debian 12 root with scripts/setup's packages"
overlay_root "$cache/debian12-setup"
inroot() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

# The sources as a clone has them.
mkdir -p "$root/src"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard \
    | tar -C "$source" --null --ignore-failed-read -T - -cf - | tar -C "$root/src" -xf -
else
  tar -C "$source" --exclude='./build*' -cf - . | tar -C "$root/src" -xf -
fi

# With the tests: the configure stops, naming what scripts/test installs.
if inroot cmake -S /src -B /build-tests >"$work/with-tests.log" 2>&1; then
  cat "$work/with-tests.log"; fail "the tests configure without their packages"
fi
for package in $("$source/scripts/test" --list); do
  grep -q -- "$package" "$work/with-tests.log" \
    || { cat "$work/with-tests.log"; fail "the stopped configure does not name $package"; }
done
grep -q 'scripts/test installs' "$work/with-tests.log" \
  || { cat "$work/with-tests.log"; fail "the stopped configure does not name scripts/test"; }
echo "ok: without the tests' packages the configure stops and names them"

# Without them: the product and its packages.
inroot cmake -S /src -B /build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; fail "the product does not configure with scripts/setup's packages"; }
if grep -q 'CMake Warning' "$work/configure.log"; then
  cat "$work/configure.log"; fail "configuring the product warns"
fi
inroot cmake --build /build -j"$(nproc)" >"$work/build.log" 2>&1 \
  || { tail -n 40 "$work/build.log"; fail "the product does not build with scripts/setup's packages"; }
inroot sh -c 'cd /build && cpack -G DEB' >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB fails with scripts/setup's packages"; }
ls "$root"/build/zelvano-*.deb >/dev/null 2>&1 || fail "cpack made no package"
echo "ok: configured without the tests, built and packaged: $(cd "$root/build" && ls zelvano-*.deb | tr '\n' ' ')"
echo "product build check took $((SECONDS - started)) s"
