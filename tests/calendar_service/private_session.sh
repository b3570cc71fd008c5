#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a command in a desktop session of its own: a temporary home with its own XDG
# folders, and a session bus of its own on which the calendar service (its registry, its
# calendar factory, and the settings service they use) starts when first asked, as it does
# on a desktop, with no display, keyring or online accounts. Nothing of the user's own
# session is seen or touched, and the services end with the bus.
#
# Usage: private_session.sh COMMAND [ARGUMENT...]
set -eu
root=$(mktemp -d "${TMPDIR:-/tmp}/halvik-session.XXXXXX")
trap 'rm -rf "$root"' EXIT
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" \
  XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/evolution/sources" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- "$@"
