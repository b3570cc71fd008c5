// SPDX-License-Identifier: MIT
#include "store/calendar_service/glib_silence.h"

#include <glib.h>

#include <mutex>

namespace halvik::store {
namespace {

GLogWriterOutput dropLogRecord(GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; }
void dropLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
void dropText(const gchar*) {}

}  // namespace

void silenceGlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    // GLib allows one writer for the life of the process; the default handler still serves
    // callers of the older g_log_set_handler interface.
    g_log_set_writer_func(dropLogRecord, nullptr, nullptr);
    g_log_set_default_handler(dropLogMessage, nullptr);
    g_set_print_handler(dropText);
    g_set_printerr_handler(dropText);
  });
}

}  // namespace halvik::store
