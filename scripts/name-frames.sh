#!/usr/bin/env bash
# Filters a winedbg backtrace: frames of the given program that winedbg could
# not name ("0x... in name (+0x...)") get the function and source line from
# addr2line, which reads the program's symbols.
#   name-frames.sh program.exe < backtrace
set -uo pipefail
program="$1"
module="$(basename "${program%.*}")"
addr2line="$(command -v x86_64-w64-mingw32-addr2line || true)"
while IFS= read -r line; do
  if [[ -n "$addr2line" && "$line" =~ ^[=\>\ ]*[0-9]+\ (0x[0-9a-fA-F]+)\ in\ ${module}\ \(\+0x ]]; then
    named="$("$addr2line" -f -C -e "$program" "${BASH_REMATCH[1]}" 2>/dev/null | paste -sd' ')"
    line="$line  = $named"
  fi
  printf '%s\n' "$line"
done
