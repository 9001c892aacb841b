#!/usr/bin/env bash
# Builds the Debian package from a build folder into a scratch folder,
# unpacks it into a temporary root and checks what a user gets: the package's
# name, version, architecture and library dependencies, exactly the files
# installed (the examples and a copyright file among them), an installed
# binary that runs and opens an installed example, a compressed manual page
# that formats without warnings and lists every control of the README, and a
# valid desktop entry offered for CSV and TSV files.
#   package_test.sh <build> <source> <version>
set -euo pipefail
build=$1
source=$2
version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; echo "FAIL: cpack"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$scratch/out/tarnel_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
  ls "$scratch/out"
  echo "FAIL: no package tarnel_${version}_${arch}.deb"
  exit 1
fi

# ---- Control fields -------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = tarnel ] || fail "package name: $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version: $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture: $(dpkg-deb -f "$deb" Architecture)"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
bin="$root/usr/bin/tarnel"

# Every shared library the installed binary needs must come with a package
# the Debian package depends on.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The package database names a library by the path its package ships, which
# may be the link or its target, under /lib or /usr/lib.
owner_of() {
  local path found name
  path=$(ldconfig -p | awk -v lib="$1" '$1 == lib { print $NF; exit }')
  [ -n "$path" ] || return 1
  for found in "$path" "$(readlink -f "$path")"; do
    for name in "$found" "${found#/usr}" "/usr${found}"; do
      dpkg -S "$name" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
    done
  done
  return 1
}
while read -r lib; do
  owner=$(owner_of "$lib") || { fail "no package on this machine holds $lib"; continue; }
  [[ ", $depends," == *", $owner "* || ", $depends," == *", $owner,"* ]] ||
    fail "$lib comes from $owner, which the package does not depend on"
done < <(objdump -p "$bin" | awk '$1 == "NEEDED" { print $2 }')

# ---- Files ----------------------------------------------------------------
expected="usr/bin/tarnel
usr/share/applications/tarnel.desktop
usr/share/doc/tarnel/README.md
usr/share/doc/tarnel/copyright
usr/share/doc/tarnel/docs/demo.png
usr/share/doc/tarnel/examples/demo/chart.json
usr/share/doc/tarnel/examples/demo/cloud.csv
usr/share/doc/tarnel/examples/demo/prices.csv
usr/share/man/man1/tarnel.1.gz"
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/ /')"
[ -x "$bin" ] || fail "usr/bin/tarnel is not executable"
doc="$root/usr/share/doc/tarnel"
# The installed README is the project's without the blocks about the source
# tree, and no command of it needs the source tree.
cmp -s "$doc/README.md" <(awk '/^<!-- from the source tree -->$/ { skip = 1; next }
  /^<!-- end from the source tree -->$/ { skip = 0; after = 1; next }
  skip { next }
  after && /^$/ { after = 0; next }
  { after = 0; print }' "$source/README.md") ||
  fail "the installed README is not the project's less its source-tree blocks"
grep -q '^## Quick look' "$doc/README.md" || fail "the installed README lacks its Quick look"
! grep -nE '^ +make |`make ' "$doc/README.md" || fail "the installed README names make commands"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" ||
  fail "the copyright file is not in the machine-readable format"
# The README's commands run where the package puts things: no build folder.
! grep -n 'build/tarnel\|build/demo' "$doc/README.md" || fail "the README names paths of a build folder"
# The installed demo names its CSV files from the documentation folder.
while read -r name; do
  [ -f "$doc/$name" ] || fail "the installed demo names $name, which is not installed"
done < <(grep -o '"Filename": *"[^"]*"' "$doc/examples/demo/chart.json" | sed 's/.*"\([^"]*\)"$/\1/')

# ---- The installed binary runs ---------------------------------------------
# Without a display, so that no window opens whatever the binary makes of
# its arguments.
output=$(env -u DISPLAY "$bin" --version 2>&1) && status=0 || status=$?
[ "$output" = "tarnel $version" ] && [ $status -eq 0 ] ||
  fail "--version printed '$output' with status $status, expected 'tarnel $version' and 0"
output=$(env -u DISPLAY "$bin" 2>&1) && status=0 || status=$?
[[ "$output" == "Usage: "*"graphconfig.json" ]] && [ $status -eq 1 ] ||
  fail "without arguments: '$output' with status $status, expected the usage line and 1"
# An installed example opened as a data file: its configuration is printed
# without a display.
output=$(cd "$doc" && env -u DISPLAY "$bin" --print-config examples/demo/prices.csv 2>&1) && status=0 || status=$?
[[ "$output" == *'"Style": "Candle"'* ]] && [ $status -eq 0 ] ||
  fail "--print-config on the installed prices: '$output' with status $status, expected candles and 0"
help=$(env -u DISPLAY "$bin" --help 2>&1)
[[ "$help" == *"FILE.csv"* && "$help" == *"man tarnel"* ]] ||
  fail "--help does not name both ways to start: $help"

# ---- Manual page --------------------------------------------------------------
page="$root/usr/share/man/man1/tarnel.1.gz"
gzip -t "$page" || fail "the manual page is not compressed"
warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || fail "groff warnings: $warnings"
text=$(MANWIDTH=200 man --warnings -E UTF-8 -l "$page" 2>"$scratch/man.err" | col -b) || fail "man -l failed"
[ ! -s "$scratch/man.err" ] || fail "man -l warnings: $(cat "$scratch/man.err")"
for section in NAME SYNOPSIS DESCRIPTION CONFIGURATION "KEYS AND MOUSE" MESSAGES "EXIT STATUS" FILES EXAMPLE; do
  grep -q "^$section\$" <<<"$text" || fail "manual page lacks the section $section"
done
grep -q "tarnel $version" <<<"$text" || fail "manual page does not carry version $version"
sed -n '/^EXAMPLE$/,/^[A-Z]/p' <<<"$text" | grep -q '"View": {"Fit": true}' || fail "the manual page's example does not start fitted"
# Each input of the README's Controls table has its entry in the page.
flat=$(tr -s '[:space:]' ' ' <<<"$text")
controls=$(sed -n '/^## Controls/,/^## /p' "$source/README.md" | awk -F'|' 'NR > 4 && NF > 2 { gsub(/^ +| +$/, "", $2); print $2 }')
[ -n "$controls" ] || fail "no controls found in the README"
while read -r input; do
  [[ "$flat" == *" $input "* ]] || fail "manual page lacks the control '$input'"
done <<<"$controls"
# So does every exit status of the README's Exit status table.
statuses=$(sed -n '/^EXIT STATUS$/,/^[A-Z]/p' <<<"$text")
while read -r code; do
  grep -Eq "^ +$code +[A-Z]" <<<"$statuses" || fail "manual page lacks exit status $code"
done < <(sed -n '/^## Exit status/,/^## /p' "$source/README.md" | awk -F'|' 'NR > 4 && NF > 2 { gsub(/ /, "", $2); print $2 }')

# ---- Desktop entry -------------------------------------------------------------
entry="$root/usr/share/applications/tarnel.desktop"
desktop-file-validate "$entry" || fail "desktop entry is not valid"
grep -qx 'Exec=tarnel %f' "$entry" || fail "desktop entry does not open the file it is given with tarnel"
grep -qx 'MimeType=text/csv;text/tab-separated-values;' "$entry" ||
  fail "desktop entry is not offered for CSV and TSV files: $(grep MimeType "$entry")"

if [ $failures -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "package tarnel_${version}_${arch}.deb: all checks passed"
