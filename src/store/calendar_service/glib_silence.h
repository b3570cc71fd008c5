// SPDX-License-Identifier: MIT
#pragma once

namespace halvik::store {

// Drops everything GLib and the libraries over it would print: log messages of every level
// (the calendar service's client libraries log CRITICAL assertions when the service is not
// there), and g_print and g_printerr. The bridge never writes to standard error, and its
// standard output is its answer. Safe to call more than once; only the first call acts, and
// it must come before the first GLib call that may log.
void silenceGlib();

}  // namespace halvik::store
