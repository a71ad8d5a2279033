#!/usr/bin/env bash
# Installs what is missing, builds from nothing and runs every test: the
# normal build, the Debian package, the address/undefined sanitizer build,
# and a bounded fuzz run. PELTO_JOBS sets how many compilers and tests run
# at once (default: one per CPU).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh test package

# A Shift_JIS locale, so that the multibyte path and console tests run too.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.sjis$' && [ "$(id -u)" -eq 0 ]; then
  localedef -c --no-warnings=ascii -f SHIFT_JIS -i ja_JP ja_JP.SJIS || true
  locale -a 2>/dev/null | grep -qi '^ja_JP\.sjis$' || echo "(no Shift_JIS locale: its tests are skipped)"
fi
# A Japanese and an English UTF-8 locale, for the messages in each language.
for name in ja_JP en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8$" && [ "$(id -u)" -eq 0 ]; then
    localedef -c -f UTF-8 -i "$name" "$name.UTF-8" || true
    locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8$" || echo "(no $name.UTF-8 locale: its tests are skipped)"
  fi
done

jobs=${PELTO_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=offscreen
# A runtime folder of the tests' own for the toolkit, readable by its owner
# alone as the toolkit wants it, so that it neither warns about a missing
# one nor uses the user's.
XDG_RUNTIME_DIR=$(mktemp -d /tmp/pelto-test-runtime-XXXXXX)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

echo "== build and test (release with debug info)"
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

echo "== Debian package (the install command's build)"
deb=$(bash scripts/package.sh)
bash tests/release/check_package.sh "$deb"

echo "== build and test (address and undefined-behaviour sanitizers)"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DPELTO_SANITIZE=ON -DPELTO_BENCH=OFF
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")

echo "== fuzz the conversion (${PELTO_FUZZ_SECONDS:-60} s)"
bash scripts/build.sh build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DPELTO_FUZZ=ON
bash fuzz/run.sh "$root/build-fuzz/pelto_fuzz" "${PELTO_FUZZ_SECONDS:-60}"
