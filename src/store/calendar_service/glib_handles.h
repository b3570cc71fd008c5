// SPDX-License-Identifier: MIT
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace halvik::store {

// GLib's references and allocations, released when they go out of scope.
struct ObjectRelease {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <typename T>
using Owned = std::unique_ptr<T, ObjectRelease>;

struct VariantRelease {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using OwnedVariant = std::unique_ptr<GVariant, VariantRelease>;

struct ErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};
using OwnedError = std::unique_ptr<GError, ErrorRelease>;

struct TextRelease {
  void operator()(gchar* text) const { g_free(text); }
};
using OwnedText = std::unique_ptr<gchar, TextRelease>;

// A GLib list of objects with the references it holds.
struct ObjectListRelease {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
  void operator()(GSList* list) const { g_slist_free_full(list, g_object_unref); }
};
using OwnedObjectList = std::unique_ptr<GList, ObjectListRelease>;
using OwnedObjectSList = std::unique_ptr<GSList, ObjectListRelease>;

// A C string from GLib as text; none becomes empty.
inline std::string textOf(const char* text) { return text == nullptr ? std::string() : std::string(text); }

}  // namespace halvik::store
