// SPDX-License-Identifier: MIT
#include "alerts/linux/desktop_entry_applications.h"

#include <dlfcn.h>

#include <optional>
#include <thread>
#include <type_traits>

#include <gio/gdesktopappinfo.h>

namespace halvik::alerts {
namespace {

// The GIO and GLib functions the launch needs, found in the library once it is loaded. The
// headers give their types; nothing here links against GLib.
struct Gio {
  decltype(&g_desktop_app_info_new) desktopAppInfoNew = nullptr;
  decltype(&g_app_info_launch_uris_async) launchUrisAsync = nullptr;
  decltype(&g_app_info_launch_uris_finish) launchUrisFinish = nullptr;
  decltype(&g_main_context_new) mainContextNew = nullptr;
  decltype(&g_main_context_push_thread_default) pushThreadDefault = nullptr;
  decltype(&g_main_context_pop_thread_default) popThreadDefault = nullptr;
  decltype(&g_main_context_iteration) iterate = nullptr;
  decltype(&g_main_context_unref) mainContextUnref = nullptr;
  decltype(&g_object_unref) objectUnref = nullptr;
  decltype(&g_error_free) errorFree = nullptr;
};

// Loaded once and never unloaded: GLib's type system cannot be taken down again.
std::optional<Gio> loadGio() {
  void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  Gio gio;
  bool complete = true;
  const auto find = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
    complete = complete && function != nullptr;
  };
  find(gio.desktopAppInfoNew, "g_desktop_app_info_new");
  find(gio.launchUrisAsync, "g_app_info_launch_uris_async");
  find(gio.launchUrisFinish, "g_app_info_launch_uris_finish");
  find(gio.mainContextNew, "g_main_context_new");
  find(gio.pushThreadDefault, "g_main_context_push_thread_default");
  find(gio.popThreadDefault, "g_main_context_pop_thread_default");
  find(gio.iterate, "g_main_context_iteration");
  find(gio.mainContextUnref, "g_main_context_unref");
  find(gio.objectUnref, "g_object_unref");
  find(gio.errorFree, "g_error_free");
  if (!complete) return std::nullopt;
  return gio;
}

struct Launch {
  const Gio& gio;
  bool finished = false;
  bool started = false;
};

void launchFinished(GObject* application, GAsyncResult* result, gpointer data) {
  Launch& launch = *static_cast<Launch*>(data);
  GError* error = nullptr;
  launch.started = launch.gio.launchUrisFinish(reinterpret_cast<GAppInfo*>(application), result, &error);
  if (error != nullptr) launch.gio.errorFree(error);
  launch.finished = true;
}

// The asynchronous launch, run to its end on a context of this thread's own: a D-Bus
// activation is sent and answered before it reports, where the plain launch would return
// with the call still unsent and the process about to end.
bool launchDesktopEntry(const std::string& identifier) {
  static const std::optional<Gio> gio = loadGio();
  if (!gio) return false;
  GDesktopAppInfo* entry = gio->desktopAppInfoNew((identifier + ".desktop").c_str());
  if (entry == nullptr) return false;
  GMainContext* context = gio->mainContextNew();
  gio->pushThreadDefault(context);
  Launch launch{*gio};
  gio->launchUrisAsync(reinterpret_cast<GAppInfo*>(entry), nullptr, nullptr, nullptr, launchFinished, &launch);
  while (!launch.finished) gio->iterate(context, TRUE);
  gio->popThreadDefault(context);
  gio->mainContextUnref(context);
  gio->objectUnref(entry);
  return launch.started;
}

}  // namespace

void DesktopEntryApplications::open(const std::string& identifier, std::function<void(bool)> done) {
  // Left to run: the process ends when the report comes, or at its own time limit.
  std::thread([identifier, done = std::move(done)] { done(launchDesktopEntry(identifier)); }).detach();
}

}  // namespace halvik::alerts
