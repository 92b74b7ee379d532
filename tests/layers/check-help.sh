#!/usr/bin/env bash
# check-help.sh PROGRAM...
# Each program's --help reads in Spanish alone, Qt's own texts included:
# it exits 0 and shows "Uso:", and no English word of Qt's help or of an
# English text (usage, options, "Displays help", "the") is left in it.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in "$@"; do
  name=$(basename "$program")
  help=$("$program" --help 2>&1) || fail "$name --help exits with $?"
  grep -q '^Uso: ' <<<"$help" || fail "$name --help shows no \"Uso:\": $help"
  # The options' own names (--ready-file) are no text.
  english=$(sed -E 's/(^|[[:space:],])--?[A-Za-z0-9-]+//g' <<<"$help" \
    | grep -nwiE 'usage|options|arguments|displays|help|including|the|file|load|skip|run' || true)
  [ -z "$english" ] || fail "$name --help has English in it:"$'\n'"$english"
  echo "ok: $name --help reads in Spanish"
done
