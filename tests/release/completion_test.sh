#!/usr/bin/env bash
# The bash completion, called as bash calls it, in a folder of sample files:
# each row is the words typed so far (the last one being completed) and the
# candidates expected, sorted. Usage: completion_test.sh PELTO COMPLETION
set -uo pipefail
export LC_ALL=C
pelto=$1
source "$2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub "my pages"
touch a.html b.htm C.XHTML notes.txt "two words.html" sub/in.html

failures=0
# check EXPECTED WORD...: completes the last WORD after `pelto WORD...`.
check()
{
    local expected=$1
    shift
    COMP_WORDS=("$pelto" "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _pelto
    local actual
    actual=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd'|' -)
    if [ "$actual" != "$expected" ]; then
        echo "pelto $*<TAB>: expected [$expected], got [$actual]"
        failures=$((failures + 1))
    fi
}

check "--encoding" --enc
check "--no-comments|--no-rename|--no-script-strings|--no-sync" --no-
check "--line-ends" --line
check "crlf|lf" --line-ends ""
check "utf-16|utf-16be|utf-16le" --encoding utf-16
check "utf-16|utf-16be|utf-16le" --output-encoding = utf-1
check "euc-jp|euc-kr" --encoding = euc
check "crlf|lf" --line-ends =
check "" --page-width ""
check "--layout" --lay
check "auto|classic|html5" --layout ""
check "classic" --layout = c
check "base|paren" --ruby ""
check "paren" --ruby p
check "my pages|sub" --output-dir ""
check "C.XHTML|a.html|b.htm|my pages|sub|two words.html" ""
check "a.html" a
check "notes.txt" n
check "two words.html" tw
check "sub/in.html" sub/
check "C.XHTML|a.html|b.htm|my pages|sub|two words.html" -- ""
check "C.XHTML|a.html|b.htm|my pages|notes.txt|sub|two words.html" --files-from ""
check "C.XHTML|a.html|b.htm|my pages|sub|two words.html" --page-width 60 ""

[ $failures -eq 0 ]
