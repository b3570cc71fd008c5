// SPDX-License-Identifier: MIT
#include "service_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "store/calendar_service/glib_handles.h"
#include "store/calendar_service/service_lists.h"

namespace halvik::testing {
namespace {

using store::Owned;

// Drives the calendar service directly for the tests, so that items can be prepared, changed and
// read without the store under test. One connection is made on first use and shared by the helpers
// and the tests' stores. ServiceLists registers sources through commit(), which notes their
// identifiers, fills them with put(), and empties and removes them in its destructor. A refusal by
// the service is reported as a test failure and not thrown, so execution goes on, and code that
// needs a client has to check for null even after the failure was reported.
ECalClient* clientOf(store::CalendarService& service, const std::string& list, bridge::EntityType kind) {
  ECalClient* client = service.client(list, kind);
  if (client == nullptr) ADD_FAILURE() << "the service did not open " << list;
  return client;
}

// The text in what completes the sentence "the service did not ...", so callers pass a phrase such
// as "take a zone".
void expectDone(bool done, const std::string& what) { EXPECT_TRUE(done) << "the service did not " << what; }

}  // namespace

std::shared_ptr<store::CalendarService> privateService() {
  // The static is set up once, on the first call, even when several threads call at the same time.
  static const std::shared_ptr<store::CalendarService> service = [] {
    // A cold start of the whole service takes about a second; a busy machine may take longer.
    auto connected = store::CalendarService::connect(store::ServiceTimeouts{std::chrono::seconds(20)});
    // Every caller uses the pointer without checking it, so the program stops here. The failure is
    // added first so that the reason is printed.
    if (!connected) {
      ADD_FAILURE() << "no calendar service on the session bus: run this in tests/calendar_service/private_session.sh";
      std::abort();
    }
    return connected;
  }();
  return service;
}

void switchOffBuiltInLists() {
  // The static makes later calls do nothing. That matters because each fixture's suite calls this,
  // and a second pass would switch off lists made since.
  static const bool done = [] {
    const auto service = privateService();
    for (const bridge::EntityType kind : {bridge::EntityType::event, bridge::EntityType::reminder}) {
      for (const bridge::Calendar& list : store::enabledLists(service->registry(), kind)) {
        const Owned<ESource> source = service->source(list.identifier);
        // This changes only the local object; the write below sends it to the registry.
        e_source_set_enabled(source.get(), FALSE);
        expectDone(e_source_write_sync(source.get(), nullptr, nullptr), "switch off " + list.identifier);
      }
    }
    return true;
  }();
  (void)done;
}

ServiceLists::ServiceLists() : service_(privateService()) {}

// The service keeps a removed list's items for the next list made under its identifier, so
// they go first.
ServiceLists::~ServiceLists() {
  // Newest first, so a list goes before the account it was made under.
  for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
    const Owned<ESource> source = service_->source(*made);
    // commit() notes an identifier even when the registry refused the source, so there may be
    // nothing to remove.
    if (!source) continue;
    for (const bridge::EntityType kind : {bridge::EntityType::event, bridge::EntityType::reminder}) {
      // An account has neither kind of list, so both rounds skip it and only its source is
      // removed.
      if (!e_source_has_extension(source.get(), store::listExtension(kind))) continue;
      ECalClient* client = service_->client(*made, kind);
      GSList* found = nullptr;
      // The query "#t" matches every item. If the list cannot be opened or read, its items are
      // passed over but its source is still removed below.
      if (client == nullptr || !e_cal_client_get_object_list_sync(client, "#t", &found, nullptr, nullptr)) continue;
      // Frees the list and its items when the round ends, so they stay valid for the loop.
      const store::OwnedObjectSList items(found);
      for (GSList* item = found; item != nullptr; item = item->next) {
        // An event and its override share a uid, and this mode removes the whole series at once,
        // so a second removal under that uid can fail. The result is ignored for that reason, and
        // because a read-only list refuses removal.
        e_cal_client_remove_object_sync(client, i_cal_component_get_uid(static_cast<ICalComponent*>(item->data)),
                                        nullptr, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr);
      }
    }
    e_source_remove_sync(source.get(), nullptr, nullptr);
  }
}

// The registry receives the source as it is now, so the properties have to be set before this
// call.
void ServiceLists::commit(ESource* source) {
  expectDone(e_source_registry_commit_source_sync(service_->registry(), source, nullptr, nullptr),
             std::string("take ") + e_source_get_uid(source));
  made_.push_back(e_source_get_uid(source));
}

// The kind decides which extension the source gets, and that makes it a calendar or a list of
// to-dos.
void ServiceLists::make(const std::string& uid, bridge::EntityType kind, const List& list) {
  const Owned<ESource> source(e_source_new_with_uid(uid.c_str(), nullptr, nullptr));
  e_source_set_display_name(source.get(), list.title.c_str());
  // Without a parent the list goes under the service's own source for local lists, which the tests
  // see as "On This Computer".
  e_source_set_parent(source.get(), list.parent.value_or("local-stub").c_str());
  e_source_set_enabled(source.get(), list.enabled);
  // Asking for an extension creates it when it is missing, and the source owns it, so it is not
  // released here. Both kinds of list extension are selectable, hence the cast.
  auto* selectable = E_SOURCE_SELECTABLE(e_source_get_extension(source.get(), store::listExtension(kind)));
  e_source_backend_set_backend_name(E_SOURCE_BACKEND(selectable), "local");
  e_source_selectable_set_color(selectable, list.colour.c_str());
  e_source_selectable_set_order(selectable, list.order);
  // The list then shows this file in place of one that the service creates, and the service is
  // told not to write to it.
  if (list.readOnlyFile) {
    auto* local = E_SOURCE_LOCAL(e_source_get_extension(source.get(), E_SOURCE_EXTENSION_LOCAL_BACKEND));
    const Owned<GFile> file(g_file_new_for_path(list.readOnlyFile->c_str()));
    e_source_local_set_custom_file(local, file.get());
    e_source_local_set_writable(local, FALSE);
  }
  commit(source.get());
}

// No extension is added, so the source holds no items and serves only as a parent.
void ServiceLists::makeAccount(const std::string& uid, const std::string& title, bool enabled) {
  const Owned<ESource> source(e_source_new_with_uid(uid.c_str(), nullptr, nullptr));
  e_source_set_display_name(source.get(), title.c_str());
  e_source_set_enabled(source.get(), enabled);
  commit(source.get());
}

// The order matters: zones first, so that items can refer to them by TZID, then whole items, and
// overrides last.
void ServiceLists::put(const std::string& list, bridge::EntityType kind, const std::string& calendarText) {
  ECalClient* client = clientOf(*service_, list, kind);
  const Owned<ICalComponent> calendar(i_cal_component_new_from_string(calendarText.c_str()));
  if (client == nullptr || !calendar) return ADD_FAILURE() << "no calendar to put";
  for (ICalComponent* zone = i_cal_component_get_first_component(calendar.get(), I_CAL_VTIMEZONE_COMPONENT);
       zone != nullptr; zone = i_cal_component_get_next_component(calendar.get(), I_CAL_VTIMEZONE_COMPONENT)) {
    // Each call for the next component returns a new reference, which has to be released in every
    // round.
    const Owned<ICalComponent> owned(zone);
    const Owned<ICalTimezone> definition(i_cal_timezone_new());
    i_cal_timezone_set_component(definition.get(), zone);
    expectDone(e_cal_client_add_timezone_sync(client, definition.get(), nullptr, nullptr), "take a zone");
  }
  // Components of the other kind in the text are passed over without a failure.
  const auto kindOf = kind == bridge::EntityType::event ? I_CAL_VEVENT_COMPONENT : I_CAL_VTODO_COMPONENT;
  std::vector<Owned<ICalComponent>> overrides;
  for (ICalComponent* item = i_cal_component_get_first_component(calendar.get(), kindOf); item != nullptr;
       item = i_cal_component_get_next_component(calendar.get(), kindOf)) {
    Owned<ICalComponent> owned(item);
    // Only the presence of RECURRENCE-ID counts, so the property is released at once. The
    // component is kept for later because its series may not be in the list yet.
    if (ICalProperty* rid = i_cal_component_get_first_property(item, I_CAL_RECURRENCEID_PROPERTY)) {
      g_object_unref(rid);
      overrides.push_back(std::move(owned));
      continue;
    }
    expectDone(e_cal_client_create_object_sync(client, item, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, nullptr),
               std::string("take ") + i_cal_component_get_uid(item));
  }
  for (const auto& item : overrides) {
    // Changes just the occurrence that RECURRENCE-ID names: the override for 16 March moves that
    // week, and the rest of the series keeps its rule.
    expectDone(e_cal_client_modify_object_sync(client, item.get(), E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                               nullptr, nullptr),
               "take an override");
  }
}

void ServiceLists::replace(const std::string& list, bridge::EntityType kind, const std::string& componentText) {
  ECalClient* client = clientOf(*service_, list, kind);
  const Owned<ICalComponent> item(i_cal_component_new_from_string(componentText.c_str()));
  if (client == nullptr || !item) return ADD_FAILURE() << "nothing to replace";
  expectDone(e_cal_client_modify_object_sync(client, item.get(), E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                             nullptr, nullptr),
             "take a change");
}

// A recurring item goes with all its occurrences, because no single one is named. A missing item
// counts as a failure here.
void ServiceLists::remove(const std::string& list, bridge::EntityType kind, const std::string& uid) {
  ECalClient* client = clientOf(*service_, list, kind);
  if (client == nullptr) return;
  expectDone(e_cal_client_remove_object_sync(client, uid.c_str(), nullptr, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                             nullptr, nullptr),
             "remove " + uid);
}

std::string ServiceLists::text(const std::string& list, bridge::EntityType kind, const std::string& uid) {
  ECalClient* client = clientOf(*service_, list, kind);
  ICalComponent* found = nullptr;
  // A missing item is not reported, since tests use the empty string to check for absence; only a
  // list that does not open adds a failure, in clientOf().
  if (client == nullptr || !e_cal_client_get_object_sync(client, uid.c_str(), nullptr, &found, nullptr, nullptr)) {
    return {};
  }
  const Owned<ICalComponent> owned(found);
  // The library folds long lines in this text, so a search string has to be short enough not to
  // meet a fold. The returned string is a copy, made before the buffer is freed.
  const store::OwnedText text(i_cal_component_as_ical_string(found));
  return text.get();
}

}  // namespace halvik::testing
