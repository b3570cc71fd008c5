#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a Mac build laid out by `cmake --install build --prefix DIR`: what can be checked
# without a person at the screen. Run on a Mac: scripts/check-mac-build.sh DIR
set -euo pipefail
prefix=${1:?usage: $0 DIR}
helpers="$prefix/Halvik.app/Contents/Helpers"
bridge="$helpers/halvik-eventkit"
poster_bundle="$helpers/Halvik Alerts.app"
poster="$poster_bundle/Contents/MacOS/halvik-alerts"

fail() { echo "check-mac-build: $*" >&2; exit 1; }

for program in "$bridge" "$poster"; do
  archs=$(lipo -archs "$program")
  [[ " $archs " == *" arm64 "* && " $archs " == *" x86_64 "* ]] || fail "$program is not universal: $archs"
  minos=$(otool -l "$program" | awk '/LC_BUILD_VERSION/ {found=1} found && /minos/ {print $2; exit}')
  [[ "$minos" == "12.0" ]] || fail "$program targets macOS $minos, not 12.0"
done

# The bridge's property list travels inside the executable; codesign reads its identifier
# from there and counts its entries.
details=$(codesign -d --verbose=4 "$bridge" 2>&1)
grep -q '^Identifier=.*\.eventkit$' <<<"$details" || fail "the bridge's embedded property list is not read"
grep -q '^Info.plist entries=' <<<"$details" || fail "the bridge has no embedded property list"
grep -q 'flags=.*runtime' <<<"$details" || fail "the bridge lacks the hardened runtime"
# Read whole before searching: under pipefail, grep -q leaving early would fail the pipe.
entitlements=$(codesign -d --entitlements - --xml "$bridge" 2>/dev/null)
grep -q 'com.apple.security.personal-information.calendars' <<<"$entitlements" ||
  fail "the bridge lacks its calendars entitlement"

details=$(codesign -d --verbose=4 "$poster_bundle" 2>&1)
grep -q '^Identifier=.*\.alerts$' <<<"$details" || fail "the poster's bundle identifier is not read"
grep -q 'flags=.*runtime' <<<"$details" || fail "the poster lacks the hardened runtime"
name=$(plutil -extract CFBundleDisplayName raw "$poster_bundle/Contents/Info.plist")
[[ "$name" == "Halvik Alerts" ]] || fail "the poster shows itself as '$name', not 'Halvik Alerts'"
codesign --verify --strict --verbose=2 "$bridge"
codesign --verify --deep --strict --verbose=2 "$poster_bundle"

# The bridge answers a status request without asking anyone anything.
answer=$(printf '{"v":1,"op":"status"}\n' | "$bridge")
grep -q '"ok":true' <<<"$answer" || fail "the bridge answered: $answer"

# A bad command line ends the poster with 64 before anything is shown or asked.
status=0
"$poster" post --thread t --keeper / || status=$?
[[ $status -eq 64 ]] || fail "the poster ended with $status on a bad command line, not 64"

echo "check-mac-build: $prefix holds universal, signed helpers that start and answer"
