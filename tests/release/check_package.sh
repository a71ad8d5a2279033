#!/usr/bin/env bash
# Checks the Debian package: its files (dpkg-deb -c) and its control fields
# (dpkg-deb -I), then the unpacked files themselves: the programs answer and
# convert, the icons have their sizes, the manual page, the desktop entry,
# the AppStream data and the completion are what they must be, the
# copyright file and the changelog are in Debian's formats; last, lintian
# finds no error and no warning, and no hardening tag at any level.
# Usage: check_package.sh PACKAGE.deb
set -euo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "$deb: $*"; failures=$((failures + 1)); }

# The files, and only those (directories left out).
expected="./usr/bin/pelto
./usr/libexec/pelto/pelto-ui
./usr/share/applications/pelto.desktop
./usr/share/bash-completion/completions/pelto
./usr/share/doc/pelto/changelog.gz
./usr/share/doc/pelto/copyright
./usr/share/icons/hicolor/128x128/apps/pelto.png
./usr/share/icons/hicolor/16x16/apps/pelto.png
./usr/share/icons/hicolor/24x24/apps/pelto.png
./usr/share/icons/hicolor/256x256/apps/pelto.png
./usr/share/icons/hicolor/32x32/apps/pelto.png
./usr/share/icons/hicolor/48x48/apps/pelto.png
./usr/share/icons/hicolor/64x64/apps/pelto.png
./usr/share/icons/hicolor/scalable/apps/pelto.svg
./usr/share/man/man1/pelto.1.gz
./usr/share/metainfo/org.kestrova.pelto.metainfo.xml"
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | LC_ALL=C sort)
if [ "$files" != "$(LC_ALL=C sort <<<"$expected")" ]; then
  fail "the files differ from the expected list:"
  diff <(LC_ALL=C sort <<<"$expected") <(echo "$files") || true
fi
for program in ./usr/bin/pelto ./usr/libexec/pelto/pelto-ui; do
  grep -qE "^-rwxr-xr-x root/root .* $program\$" <<<"$listing" || fail "$program is not an executable of root"
done

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -I "$deb" >/dev/null || fail "no control information"
[ "$(field Package)" = pelto ] || fail "Package is '$(field Package)'"
[ "$(field Section)" = text ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$(field Maintainer)" || fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
[ "$(sed -n 1p <<<"$description")" = "HTML to plain-text converter with a Japanese dialog" ] ||
  fail "the description's summary is '$(sed -n 1p <<<"$description")'"
[ "$(wc -l <<<"$description")" -ge 5 ] || fail "the description has nothing after its summary"
[ "$(field Recommends)" = "fonts-ipafont-gothic, qt6-translations-l10n, qt6-wayland" ] ||
  fail "Recommends is '$(field Recommends)'"
depends=$(field Depends)
for library in libc6 'libstdc\+\+6' 'libicu[0-9]+' libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qE "(^|, )$library( |,|\$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

# The unpacked files.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
version=$("$root/usr/bin/pelto" --version)
[ "$version" = "Pelto Version $(field Version)" ] || fail "pelto --version says '$version' in version $(field Version)"
converted=$(printf '<p>a<br>b' | "$root/usr/bin/pelto" --line-ends lf -)
[ "$converted" = "$(printf 'a\nb')" ] || fail "the filter form wrote '$converted'"
[ "$("$root/usr/libexec/pelto/pelto-ui" --version)" = "$version" ] || fail "pelto-ui does not answer --version"
for size in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x$size/apps/pelto.png
  file -b "$icon" | grep -q "^PNG image data, $size x $size," || fail "$icon is not a $size px PNG: $(file -b "$icon")"
done
gzip -dc "$root/usr/share/man/man1/pelto.1.gz" > "$root/pelto.1"
bash "$here/check_manual.sh" "$root/usr/bin/pelto" "$root/pelto.1" || fail "the manual page does not pass its check"
bash "$here/check_desktop_files.sh" "$root/usr/share/applications/pelto.desktop" \
  "$root/usr/share/metainfo/org.kestrova.pelto.metainfo.xml" || fail "the desktop entry or AppStream data does not validate"
(source "$root/usr/share/bash-completion/completions/pelto" && complete -p pelto | grep -q -- '-F _pelto') ||
  fail "the completion does not register for pelto"

# The copyright file in the machine-readable format, with the licence of
# LICENSE; the changelog in Debian's format, its latest entry this version.
copyright=$root/usr/share/doc/pelto/copyright
[ "$(sed -n 1p "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "the copyright file does not start with the format's line"
grep -qx 'Copyright: [0-9]* the Pelto authors' "$copyright" || fail "the copyright file names no holders"
[ "$(grep -c '^License: Expat$' "$copyright")" -eq 2 ] || fail "the copyright file has no Expat licence paragraph"
grep -qx ' Permission is hereby granted, free of charge, to any person obtaining a copy' "$copyright" ||
  fail "the copyright file lacks the licence's text"
changelog=$root/usr/share/doc/pelto/changelog.gz
if gzip -t "$changelog"; then
  gzip -dc "$changelog" > "$root/changelog"
  logged=$(dpkg-parsechangelog -l "$root/changelog" -S Version 2>&1) || fail "dpkg-parsechangelog: $logged"
  [ "$logged" = "$(field Version)" ] || fail "the changelog's latest entry is '$logged', the package $(field Version)"
  day=$(LC_ALL=C date -u -d "$(dpkg-parsechangelog -l "$root/changelog" -S Date)" +%F)
  released=$(sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' \
             "$root/usr/share/metainfo/org.kestrova.pelto.metainfo.xml" | head -n 1)
  [ "$day" = "$released" ] || fail "the changelog's latest entry is of $day, the AppStream release of $released"
else
  fail "the changelog is not gzip data"
fi

# Debian's own check of the package.
if command -v lintian >/dev/null; then
  if ! report=$(lintian --fail-on error,warning --display-info "$deb" 2>/dev/null); then
    fail "lintian finds errors or warnings:"
    echo "$report"
  elif grep -q 'hardening-' <<<"$report"; then
    fail "lintian finds the programs not hardened:"
    echo "$report"
  fi
else
  fail "lintian is not installed (Debian lintian): the package is not checked"
fi

[ $failures -eq 0 ] && echo "$deb: contents and control fields as expected"
[ $failures -eq 0 ]
