# Sourced by the packaging checks: a Debian 12 root made once and reused, and
# a throw-away overlay on it for each run. The caller sets mirror, suite,
# work and started, and defines skip and fail.

# debian_root BASE INCLUDE WHAT: makes BASE with debootstrap (minbase plus the
# comma-separated INCLUDE) unless its stamp names the same packages; WHAT
# names the root in the progress lines.
debian_root() {
  local base=$1 include=$2 what=$3 stamp=$1.complete
  [ "$(cat "$stamp" 2>/dev/null)" != "$suite $include" ] || return 0
  curl -fsS --max-time 20 -o /dev/null "$mirror/dists/$suite/Release" \
    || skip "the package mirror $mirror cannot be reached"
  echo "making $what in $base (once per build folder)"
  rm -rf "$base" "$stamp"
  mkdir -p "$(dirname "$base")/apt"
  debootstrap --variant=minbase --cache-dir="$(dirname "$base")/apt" --include="$include" \
    "$suite" "$base" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { curl -fsS --max-time 20 -o /dev/null "$mirror/dists/$suite/Release" \
           || skip "the package mirror $mirror went away during debootstrap"
         tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed"; }
  echo "$suite $include" >"$stamp"
  echo "$what made in $((SECONDS - started)) s"
}

# overlay_root BASE: this run's root in $work/root, an overlay on BASE (a
# copy where overlays cannot be mounted), gone with the run; sets root.
# The loader finds the programs' libraries through $ORIGIN, which it reads
# from /proc/self/exe, so /proc is mounted in it.
overlay_root() {
  mkdir -p "$work/root" "$work/upper" "$work/overlay"
  mount -t overlay overlay -o "lowerdir=$1,upperdir=$work/upper,workdir=$work/overlay" "$work/root" 2>/dev/null \
    || cp -a --reflink=auto "$1/." "$work/root/"
  root=$work/root
  mount -t proc proc "$root/proc"
}
