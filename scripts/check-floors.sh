#!/usr/bin/env bash
# Fails when a source file includes a header from a floor above its own, or
# when the layout engine casts its way to a window kind.
# Floors, from the bottom; a folder may include its own floor and those below.
# The domain folders stand in the listed order as well.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
floors=(win32 base toolkit/base toolkit/draw toolkit/layout toolkit/core toolkit/widgets srclist uibuilder
        convert preview webopen app)

# The floor of a path below src/ (or of an include path), -1 when it has none.
floorOf() {
    local path="$1" best=-1 bestLen=0 i
    for i in "${!floors[@]}"; do
        local f="${floors[$i]}"
        if [[ "$path" == "$f/"* && ${#f} -gt $bestLen ]]; then
            best=$i
            bestLen=${#f}
        fi
    done
    echo "$best"
}

status=0
cd "$root/src"
while IFS= read -r file; do
    own=$(floorOf "$file")
    if [[ $own -lt 0 ]]; then
        echo "check-floors: $file lies in no floor"
        status=1
        continue
    fi
    while IFS= read -r target; do
        [[ -n "$target" ]] || continue
        [[ -e "$target" ]] || continue  # a system or third-party header
        floor=$(floorOf "$target")
        if [[ $floor -lt 0 || $floor -gt $own ]]; then
            echo "check-floors: $file (${floors[$own]}) includes $target from above"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##' | sort)
if grep -rnE 'dynamic_cast|\b(WindowBase|WidgetBase|ContainerBase|FormBase)\b' toolkit/layout; then
    echo "check-floors: the layout engine works on items, not on window kinds"
    status=1
fi
exit $status
