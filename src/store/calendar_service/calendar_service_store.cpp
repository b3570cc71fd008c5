// SPDX-License-Identifier: MIT
#include "store/calendar_service/calendar_service_store.h"

#include <thread>
#include <utility>

#include "bridge/failure.h"
#include "bridge/messages.h"
#include "shared/random_uuid.h"
#include "store/calendar_service/change_lock_folder.h"
#include "store/calendar_service/service_events.h"
#include "store/calendar_service/service_lists.h"
#include "store/calendar_service/service_queries.h"
#include "store/calendar_service/service_reminder_search.h"
#include "store/ical/rebased_change.h"
#include "store/ical/todo_text.h"
#include "store/vdir/folder_lock.h"
#include "store/vdir/reminder_identifiers.h"

namespace halvik::store {
namespace {

using bridge::EntityType;

// Answers the bridge's calendar calls from the lists of the calendar service, which service()
// connects to on first need; calls that need it answer none, false or restricted when it cannot be
// reached. Reads ask the registry for the lists and then a client for each list, and reminder
// searches do this on a thread of their own. A to-do handed out by calendarItemWithIdentifier
// stays in read_, where saveReminder finds the version the change was made to. A save of a known
// to-do runs under the change lock through saveOverLatest; a reminder without an identifier goes
// to saveNew.
constexpr int restricted = 1, full = 3;

// A to-do's text as the service takes it: the one to-do of a calendar, or the to-do itself.
Owned<ICalComponent> todoFromText(const std::string& text) {
  Owned<ICalComponent> parsed(i_cal_component_new_from_string(text.c_str()));
  if (!parsed || i_cal_component_isa(parsed.get()) == I_CAL_VTODO_COMPONENT) return parsed;
  // Null when the calendar holds no to-do; the callers then write nothing.
  return Owned<ICalComponent>(i_cal_component_get_first_component(parsed.get(), I_CAL_VTODO_COMPONENT));
}

// A missing client counts as not writable, so one test covers a list that cannot be opened and one
// that is read-only.
bool writable(ECalClient* client) { return client != nullptr && !e_client_is_readonly(E_CLIENT(client)); }

// Runs a search on a thread of its own, as the platform's searches call back; it holds
// the service for as long as it runs, so it may outlive the store.
void searchOnThread(std::shared_ptr<CalendarService> service, std::string query,
                    bridge::CalendarStore::CalendarChoice lists, ReminderFilter keep,
                    bridge::CalendarStore::RemindersFound found) {
  // Nothing joins the thread, so it owns all it uses: the arguments are moved in, and no reference
  // to the store or to the caller's variables is kept.
  std::thread([service = std::move(service), query = std::move(query), lists = std::move(lists),
               keep = std::move(keep), found = std::move(found)] {
    found(searchTodos(*service, query, lists, keep));
  }).detach();
}

}  // namespace

CalendarServiceStore::CalendarServiceStore(Connect connect, Clock clock, std::chrono::milliseconds lockWait)
    : connect_(std::move(connect)), clock_(std::move(clock)), lockWait_(lockWait) {}

bridge::Moment CalendarServiceStore::systemNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::shared_ptr<CalendarService> CalendarServiceStore::service() {
  // A null answer also uses up the one call: a store that failed to connect stays without the
  // service and does not try again. Threads that come meanwhile wait for the first to finish.
  std::call_once(connected_, [this] { service_ = connect_(); });
  return service_;
}

int CalendarServiceStore::authorizationStatus(EntityType type) {
  const auto reached = service();
  // Asks only the registry, so no client is opened for this answer.
  return reached && !enabledLists(reached->registry(), type).empty() ? full : restricted;
}

// Calls back before it returns, on the caller's own thread.
void CalendarServiceStore::requestAccess(EntityType, Done done) { done(); }

std::vector<bridge::Calendar> CalendarServiceStore::calendars(EntityType type) {
  const auto reached = service();
  return reached ? enabledLists(reached->registry(), type) : std::vector<bridge::Calendar>{};
}

std::optional<bridge::Calendar> CalendarServiceStore::defaultCalendarForNewReminders() {
  const auto reached = service();
  return reached ? defaultTaskList(reached->registry()) : std::nullopt;
}

std::optional<bridge::Calendar> CalendarServiceStore::calendarWithIdentifier(const std::string& identifier) {
  const auto reached = service();
  return reached ? enabledList(reached->registry(), identifier) : std::nullopt;
}

// A UID names the to-do of the first list that holds one, as the search gives identifiers;
// a qualified identifier names the to-do of its own list.
std::optional<ServiceTodo> CalendarServiceStore::findTodo(CalendarService& service, const std::string& identifier) {
  // Each list is first asked for the identifier as a plain UID, in the registry's order. If lists
  // A and B both hold UID x, "x" gives A's to-do; B's is reached by its qualified identifier, in
  // the second pass below.
  const std::vector<bridge::Calendar> lists = enabledLists(service.registry(), EntityType::reminder);
  for (const bridge::Calendar& list : lists) {
    if (ECalClient* client = service.client(list.identifier, EntityType::reminder)) {
      if (auto todo = todoIn(client, list.identifier, identifier)) return todo;
    }
  }
  const auto uid = identityOfQualified(identifier);
  if (!uid) return std::nullopt;
  for (const bridge::Calendar& list : lists) {
    // The UID alone does not tell the list, so each list's qualified form is built and compared
    // with what was asked for.
    if (qualifiedTodoIdentifier(list.identifier, *uid) != identifier) continue;
    if (ECalClient* client = service.client(list.identifier, EntityType::reminder)) return todoIn(client, list.identifier, *uid);
  }
  return std::nullopt;
}

std::optional<bridge::CalendarItem> CalendarServiceStore::calendarItemWithIdentifier(const std::string& identifier) {
  const auto reached = service();
  if (!reached) return std::nullopt;
  // To-dos are tried before events, so an identifier that both use gives the to-do.
  if (auto todo = findTodo(*reached, identifier)) {
    // The reminder carries the identifier it was asked by, which is also its key in read_; a later
    // save looks it up by that same text.
    todo->reminder.identifier = identifier;
    bridge::Reminder reminder = todo->reminder;
    read_[identifier] = std::move(*todo);
    return reminder;
  }
  for (const bridge::Calendar& calendar : enabledLists(reached->registry(), EntityType::event)) {
    ECalClient* client = reached->client(calendar.identifier, EntityType::event);
    ICalComponent* found = nullptr;
    // The event is only checked for existence: the answer carries its identifiers, and the other
    // fields keep their defaults. A list that fails to answer is passed over like one without the
    // event.
    if (client == nullptr ||
        !e_cal_client_get_object_sync(client, identifier.c_str(), nullptr, &found, nullptr, nullptr)) {
      continue;
    }
    g_object_unref(found);
    bridge::Event event;
    event.eventIdentifier = identifier;
    event.calendarItemIdentifier = identifier;
    event.calendarIdentifier = calendar.identifier;
    return event;
  }
  return std::nullopt;
}

std::vector<bridge::Event> CalendarServiceStore::events(bridge::Moment from, bridge::Moment to,
                                                        const CalendarChoice& calendars) {
  const auto reached = service();
  if (!reached) return {};
  // Without the factory no list can be opened, and the loop below would give an empty answer that
  // looks like a free calendar; this is reported as a failure instead.
  if (!reached->factoryAnswered()) bridge::fail(bridge::messages::failed, bridge::messages::storeMissing);
  std::vector<bridge::Event> events;
  // No choice means every enabled list, while a choice of no lists gives no events.
  const auto chosen = calendars ? *calendars : enabledLists(reached->registry(), EntityType::event);
  for (const bridge::Calendar& calendar : chosen) {
    if (ECalClient* client = reached->client(calendar.identifier, EntityType::event)) {
      std::vector<bridge::Event> found = occurrencesIn(client, calendar.identifier, from, to);
      events.insert(events.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
  }
  return events;
}

void CalendarServiceStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  auto reached = service();
  // Here the callback runs on the calling thread, before the return; once a search starts, it runs
  // on the search's thread.
  if (!reached) return found(std::nullopt);
  searchOnThread(std::move(reached), openTodosQuery(), lists, openReminders(), std::move(found));
}

void CalendarServiceStore::fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists,
                                                   RemindersFound found) {
  auto reached = service();
  if (!reached) return found(std::nullopt);
  searchOnThread(std::move(reached), todosDoneSinceQuery(since), lists, remindersCompletedSince(since),
                 std::move(found));
}

bool CalendarServiceStore::saveReminder(bridge::Reminder& reminder) {
  const auto reached = service();
  if (!reached) return false;
  if (reminder.identifier.empty()) return saveNew(*reached, reminder);
  auto read = read_.find(reminder.identifier);
  // A reminder not read through this store, or already saved once, is looked up now, and its
  // present state becomes the version the change is measured against.
  if (read == read_.end()) {
    auto found = findTodo(*reached, reminder.identifier);
    if (!found) return false;
    read = read_.emplace(reminder.identifier, std::move(*found)).first;
  }
  // Taken out of read_ before the attempt, so that after a success or a failure the next save
  // starts from a fresh read and not from an outdated version.
  const ServiceTodo before = std::move(read->second);
  read_.erase(read);
  const auto folder = changeLockFolder();
  if (!folder) return false;
  // Held until this method returns, which covers both the second read and the write in
  // saveOverLatest.
  const auto lock = FolderLock::acquire(*folder, lockWait_);
  if (!lock) return false;
  auto saved = saveOverLatest(*reached, before, reminder);
  if (!saved) return false;
  // The caller gets back what was written, including fields another client changed in the
  // meantime.
  reminder = std::move(*saved);
  return true;
}

// Runs with the lock held, so no other bridge writes the to-do until this one has: it is
// read again, and a change made to an older version than the service's is made to the
// newer one, if it still applies.
std::optional<bridge::Reminder> CalendarServiceStore::saveOverLatest(CalendarService& service,
                                                                     const ServiceTodo& before,
                                                                     const bridge::Reminder& after) {
  ECalClient* client = service.client(before.list, EntityType::reminder);
  if (!writable(client)) return std::nullopt;
  const auto latest = todoIn(client, before.list, before.uid);
  if (!latest) return std::nullopt;
  // Equal texts mean nobody wrote in between, and the version first read serves as the current
  // one. Otherwise, if the bridge changed one field and another client a second, the result holds
  // both changes.
  const bridge::Reminder& current = latest->text == before.text ? before.reminder : latest->reminder;
  const auto changed = rebasedChange(before.reminder, after, current);
  if (!changed) return std::nullopt;
  // The patch goes onto the latest text, not the one first read, or another client's lines would
  // be lost.
  const auto text = patchTodo(latest->text, TodoPlace{before.uid, "", 0}, current, *changed, clock_());
  if (!text) return std::nullopt;
  const Owned<ICalComponent> todo = todoFromText(*text);
  if (!todo || !e_cal_client_modify_object_sync(client, todo.get(), E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE,
                                                nullptr, nullptr)) {
    return std::nullopt;
  }
  return changed;
}

bool CalendarServiceStore::saveNew(CalendarService& service, bridge::Reminder& reminder) {
  const auto list = enabledList(service.registry(), reminder.calendarIdentifier);
  // An enabled list may hold events only; its mask must include reminders.
  if (!list || (list->allowedEntityTypes & bridge::reminderEntityMask) == 0) return false;
  ECalClient* client = service.client(list->identifier, EntityType::reminder);
  if (!writable(client)) return false;
  // No lock is needed here: a new to-do has no earlier version that a write could overwrite.
  const std::string uid = halvik::randomUuid();
  const auto text = newTodoText(reminder, uid, clock_());
  const Owned<ICalComponent> todo = text ? todoFromText(*text) : nullptr;
  gchar* created = nullptr;
  if (!todo || !e_cal_client_create_object_sync(client, todo.get(), E_CAL_OPERATION_FLAG_NONE, &created, nullptr,
                                                nullptr)) {
    return false;
  }
  const OwnedText createdUid(created);
  // The service may have given a UID of its own, which then counts; ours serves when it names
  // none. The text is copied before createdUid frees it.
  reminder.identifier = created != nullptr && *created != '\0' ? created : uid;
  return true;
}

}  // namespace halvik::store
