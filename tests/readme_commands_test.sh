#!/usr/bin/env bash
# The commands of the README, CONTRIBUTING.md, docs/*.md and bench/RESULTS.md (their sh
# blocks) name in docs/ only what they run or read there: its scripts and the manual page,
# all present. So no example writes into docs/, where the pictures of the docs are: an
# example's output goes to the user's folder. And every relative link between those files
# (Markdown links and images, <img src>) leads to a file that is there and, with #anchor, to
# one of its headings as GitHub names them.
#
#   readme_commands_test.sh SOURCE_DIR
set -euo pipefail
export LC_ALL=C
cd "$1"
status=0
fail() { echo "FAILED: $*" >&2; status=1; }
pages=(README.md CONTRIBUTING.md docs/*.md bench/RESULTS.md)

# The text of FILE outside its fenced code blocks.
prose() { awk '/^```/ { code = !code; next } !code' "$1"; }

# The anchors of FILE's headings: lower case, spaces to hyphens, other marks dropped.
anchors() {
    prose "$1" | sed -n 's/^#\{1,6\}[[:space:]]\{1,\}//p' |
        awk '{ s = tolower($0); gsub(/[^a-z0-9 _-]/, "", s); gsub(/ /, "-", s); print s }'
}

for page in "${pages[@]}"; do
    [ -f "$page" ] || { fail "$page is not there"; continue; }
    paths=$(awk '/^```sh/ { code = 1; next } /^```/ { code = 0 } code' "$page" |
            grep -o 'docs/[^][:space:]"'\''`;|&<>()]*' || true)
    for path in $paths; do
        case $path in
            *.sh | *.py | *.1) ;;
            *) fail "a command in $page names $path (examples write into the user's folder, not docs/)" ;;
        esac
        [ -f "$path" ] || fail "a command in $page names $path, which is not there"
    done
    dir=$(dirname "$page")
    links=$(prose "$page" | grep -o -e '\]([^)[:space:]]*)' -e 'src="[^"]*"' |
            sed -e 's/^](\(.*\))$/\1/' -e 's/^src="\(.*\)"$/\1/' || true)
    for link in $links; do
        case $link in
            http://* | https://* | mailto:*) continue ;;
        esac
        file=${link%%#*}
        target=$page
        if [ -n "$file" ]; then
            target=$dir/$file
            [ -e "$target" ] || { fail "$page links $link: $target is not there"; continue; }
        fi
        if [[ $link == *"#"* ]]; then
            anchor=${link#*#}
            anchors "$target" | grep -q -x -F -- "$anchor" ||
                fail "$page links $link: $target has no heading #$anchor"
        fi
    done
done
exit $status
