// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_lists.h"

#include <algorithm>
#include <tuple>

#include "store/calendar_service/glib_handles.h"
#include "store/vdir/vdir.h"
#include "text/valid_utf8.h"

namespace halvik::store {
namespace {

using bridge::EntityType;

// Turns the registry's sources into the lists the bridge shows, keeping no state between calls.
// The lookups differ in how they find a source and what they check, then hand it to one builder
// that reads its account, kinds and colour. The builder expects a source that carries the
// extension it is given, so each lookup makes sure of that first. An account is taken from a
// collection source if there is one, else from the direct parent.
std::optional<std::string> accountOf(ESourceRegistry* registry, ESource* source) {
  if (Owned<ESource> account{e_source_registry_find_extension(registry, source, E_SOURCE_EXTENSION_COLLECTION)}) {
    return text::toValidUtf8(textOf(e_source_get_display_name(account.get())));
  }
  const char* parentUid = e_source_get_parent(source);
  if (parentUid == nullptr || *parentUid == '\0') return std::nullopt;
  const Owned<ESource> parent{e_source_registry_ref_source(registry, parentUid)};
  if (!parent) return std::nullopt;
  return text::toValidUtf8(textOf(e_source_get_display_name(parent.get())));
}

// Gives one bit for each extension present, so a source with both gets both masks whichever kind
// it was looked up as, and a source with neither gets 0.
unsigned kindsOf(ESource* source) {
  unsigned kinds = 0;
  if (e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR)) kinds |= bridge::eventEntityMask;
  if (e_source_has_extension(source, E_SOURCE_EXTENSION_TASK_LIST)) kinds |= bridge::reminderEntityMask;
  return kinds;
}

bridge::Calendar listOf(ESourceRegistry* registry, ESource* source, const char* extension) {
  bridge::Calendar list;
  list.identifier = textOf(e_source_get_uid(source));
  list.title = text::toValidUtf8(textOf(e_source_get_display_name(source)));
  list.sourceTitle = accountOf(registry, source);
  // The getter adds an extension that is missing, so asking for one the source lacks would change
  // the source instead of failing.
  auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source, extension));
  list.colour = parseColour(textOf(e_source_selectable_get_color(selectable)));
  list.allowedEntityTypes = kindsOf(source);
  return list;
}

struct Ordered {
  unsigned order;
  std::string titleKey;
  bridge::Calendar list;
};

}  // namespace

const char* listExtension(EntityType type) {
  return type == EntityType::event ? E_SOURCE_EXTENSION_CALENDAR : E_SOURCE_EXTENSION_TASK_LIST;
}

std::vector<bridge::Calendar> enabledLists(ESourceRegistry* registry, EntityType type) {
  const char* extension = listExtension(type);
  const OwnedObjectList sources{e_source_registry_list_enabled(registry, extension)};
  std::vector<Ordered> ordered;
  for (GList* each = sources.get(); each != nullptr; each = each->next) {
    ESource* source = E_SOURCE(each->data);
    auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source, extension));
    // Collation keys compare bytewise in the locale's title order, so the sort needs no locale
    // call per comparison; -1 means the text ends at its NUL.
    const OwnedText key{g_utf8_collate_key(textOf(e_source_get_display_name(source)).c_str(), -1)};
    ordered.push_back({e_source_selectable_get_order(selectable), key.get(), listOf(registry, source, extension)});
  }
  std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
    // Order decides first, then title, then identifier: 1 "Work", 0 "Home", 0 "Bills" come out as
    // Bills, Home, Work.
    return std::tie(a.order, a.titleKey, a.list.identifier) < std::tie(b.order, b.titleKey, b.list.identifier);
  });
  std::vector<bridge::Calendar> lists;
  lists.reserve(ordered.size());
  for (Ordered& each : ordered) lists.push_back(std::move(each.list));
  return lists;
}

std::optional<bridge::Calendar> enabledList(ESourceRegistry* registry, const std::string& identifier) {
  const Owned<ESource> source{e_source_registry_ref_source(registry, identifier.c_str())};
  if (!source || !e_source_registry_check_enabled(registry, source.get())) return std::nullopt;
  // Reminders are tried first, so a source with both extensions takes its colour from the task
  // list one; its kinds are the same either way.
  for (const EntityType type : {EntityType::reminder, EntityType::event}) {
    if (e_source_has_extension(source.get(), listExtension(type))) return listOf(registry, source.get(), listExtension(type));
  }
  return std::nullopt;
}

std::optional<bridge::Calendar> defaultTaskList(ESourceRegistry* registry) {
  const Owned<ESource> source{e_source_registry_ref_default_task_list(registry)};
  if (!source || !e_source_registry_check_enabled(registry, source.get()) ||
      !e_source_has_extension(source.get(), E_SOURCE_EXTENSION_TASK_LIST)) {
    return std::nullopt;
  }
  return listOf(registry, source.get(), E_SOURCE_EXTENSION_TASK_LIST);
}

}  // namespace halvik::store
