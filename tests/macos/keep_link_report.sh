#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a link command (the arguments after the first) and keeps what the linker said in the file
# the first names. What it said is shown only when the link fails.
report=$1
shift
if "$@" 2>"$report.new"; then
  mv "$report.new" "$report"
else
  status=$?
  cat "$report.new" >&2
  rm -f "$report.new"
  exit "$status"
fi
