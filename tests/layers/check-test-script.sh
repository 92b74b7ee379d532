#!/usr/bin/env bash
# check-test-script.sh SOURCE
# What scripts/test and .ci/run ask of CMake and CTest, with cmake and ctest
# replaced by recorders on PATH (the packages' checks run for real): each
# test runs once, a selection matching no test is an error, the build folder
# given in the environment is used, and CI's build treats
# warnings as errors.
set -euo pipefail
source=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$work/bin"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
run() { : >"$work/calls"; PATH=$work/bin:$PATH "$@" >"$work/out" 2>&1 || { cat "$work/out"; fail "$* failed"; }; }

run env ZELVANO_BUILD=/tmp/elsewhere "$source/scripts/test" unit -j3 -- -R ParsearParametros
ctest_call=$(grep '^ctest ' "$work/calls") || fail "scripts/test runs no ctest"
configure=$(grep '^cmake -S' "$work/calls") || fail "scripts/test configures nothing"
case $ctest_call in *--repeat*) fail "scripts/test runs a failed test again: $ctest_call" ;; esac
case $ctest_call in *--no-tests=error*) ;; *) fail "a selection matching no test passes: $ctest_call" ;; esac
case $ctest_call in *"--test-dir /tmp/elsewhere"*"-j3"*"-L ^unit\$ -R ParsearParametros"*) ;;
  *) fail "ctest is not run as asked: $ctest_call" ;; esac
echo "ok: scripts/test runs each test once: $ctest_call"

run env ZELVANO_BUILD=/tmp/elsewhere "$source/.ci/run"
configure=$(grep '^cmake -S' "$work/calls") || fail ".ci/run configures nothing"
case $configure in *-DCMAKE_COMPILE_WARNING_AS_ERROR=ON*) ;; *) fail "CI's build lets warnings pass: $configure" ;; esac
echo "ok: CI's build treats warnings as errors"
