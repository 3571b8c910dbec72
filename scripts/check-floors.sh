#!/usr/bin/env bash
# Fails when a source file includes a header from a folder its own may not
# include from, when a domain folder holds Korean text (what the user reads is
# worded in app), or when the layout engine casts its way to a window kind.
# With --list, prints the allowed includes as the README shows them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The folders below src/ and what each may include besides itself. The domain
# (srclist, convert, preview, webopen) stands on base and win32 alone, and
# knows nothing of the window toolkit or the builder.
folders=(win32 base toolkit/base toolkit/draw toolkit/layout toolkit/core toolkit/widgets uibuilder
         srclist convert preview webopen app)
declare -A allowed=(
    [win32]=""
    [base]="win32"
    [toolkit/base]="base win32"
    [toolkit/draw]="toolkit/base base win32"
    [toolkit/layout]="toolkit/draw toolkit/base base win32"
    [toolkit/core]="toolkit/layout toolkit/draw toolkit/base base win32"
    [toolkit/widgets]="toolkit/core toolkit/layout toolkit/draw toolkit/base base win32"
    [uibuilder]="toolkit/widgets toolkit/core toolkit/layout toolkit/draw toolkit/base base win32"
    [srclist]="base win32"
    [convert]="srclist base win32"
    [preview]="convert base win32"
    [webopen]="base win32"
    [app]="uibuilder toolkit/widgets toolkit/core toolkit/layout toolkit/draw toolkit/base srclist convert preview
           webopen base win32"
)
domain=(srclist convert preview webopen)
for f in "${folders[@]}"; do allowed[$f]=$(echo ${allowed[$f]}); done  # one blank between names

# One line a folder, as the README's list shows it.
listLine() {
    local f="$1" line="" a
    for a in ${allowed[$f]}; do line+="${line:+, }\`$a\`"; done
    echo "| \`src/$f\` | ${line:-nothing else} |"
}

if [[ "${1:-}" == "--list" ]]; then
    for f in "${folders[@]}"; do listLine "$f"; done
    exit 0
fi

# The folder of a path below src/ (or of an include path), empty when it has none.
folderOf() {
    local path="$1" best="" f
    for f in "${folders[@]}"; do
        if [[ "$path" == "$f/"* && ${#f} -gt ${#best} ]]; then best="$f"; fi
    done
    echo "$best"
}

status=0
cd "$root/src"
while IFS= read -r file; do
    own=$(folderOf "$file")
    if [[ -z "$own" ]]; then
        echo "check-floors: $file lies in no listed folder"
        status=1
        continue
    fi
    while IFS= read -r written; do
        [[ -n "$written" ]] || continue
        # Found from src/ or beside the including file, "..", "." and all:
        # where the compiler finds it, not as written.
        target=""
        for candidate in "$written" "$(dirname "$file")/$written"; do
            if [[ -e "$candidate" ]]; then
                target=$(realpath -m --relative-to=. "$candidate")
                break
            fi
        done
        [[ -n "$target" ]] || continue  # a system or third-party header
        folder=$(folderOf "$target")
        if [[ "$folder" != "$own" && " ${allowed[$own]} " != *" $folder "* ]] || [[ -z "$folder" ]]; then
            echo "check-floors: $file ($own) may not include $written ($target)"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##' | sort)

# Hangul syllables and jamo: the domain returns codes and values, app words them.
if LC_ALL=C.UTF-8 grep -rnP '[\x{1100}-\x{11FF}\x{3130}-\x{318F}\x{A960}-\x{A97F}\x{AC00}-\x{D7FF}]' "${domain[@]}"; then
    echo "check-floors: Korean text in a domain folder; the texts the user reads belong in app"
    status=1
fi

if grep -rnE 'dynamic_cast|\b(WindowBase|WidgetBase|ContainerBase|FormBase)\b' toolkit/layout; then
    echo "check-floors: the layout engine works on items, not on window kinds"
    status=1
fi

# The README shows the same list.
while IFS= read -r line; do
    if ! grep -qxF -- "$line" "$root/README.md"; then
        echo "check-floors: the README's list lacks: $line"
        status=1
    fi
done < <(for f in "${folders[@]}"; do listLine "$f"; done)
exit $status
