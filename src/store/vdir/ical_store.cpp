// SPDX-License-Identifier: MIT
#include "store/vdir/ical_store.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <thread>
#include <utility>

#include "shared/random_uuid.h"
#include "store/cache/ical_cache_identity.h"
#include "store/vdir/folder_access.h"
#include "store/vdir/folder_lock.h"
#include "store/ical/ical_items.h"
#include "store/ical/item_limits.h"
#include "store/ical/rebased_change.h"
#include "store/vdir/reminder_search.h"
#include "store/vdir/reminder_identifiers.h"
#include "store/zones/system_zones.h"
#include "store/ical/todo_text.h"

namespace halvik::store {
namespace {

using bridge::Calendar;
using bridge::EntityType;

// The parsed file, when its text and zones are within the limits.
ParsedCalendar parsedWithinLimits(const std::string& text, const ItemLimits& limits) {
  ParsedCalendar none(nullptr, icalcomponent_free);
  if (!textWithinLimits(text, limits)) return none;
  ParsedCalendar calendar = parseCalendar(text);
  if (!calendar || !zonesWithinLimits(calendar.get(), limits)) return none;
  return calendar;
}

// Reads and parses one item file and calls `visit(file, calendar, source)` on it, unless it
// cannot be read or parsed, or is past the limits.
template <typename Visit>
void visitItemFile(const ItemPath& item, Visit& visit, const ItemLimits& limits) {
  const auto file = readItemFile(item.path, limits.maxFileBytes);
  if (!file) return;
  if (const ParsedCalendar calendar = parsedWithinLimits(file->text, limits)) visit(*file, calendar.get(), sourceOf(item));
}

// Calls `visit` for every parsed item file of the chosen collections, in order.
template <typename Visit>
void forEachItemFile(const std::string& kindFolder, const bridge::CalendarStore::CalendarChoice& choice,
                     const ItemLimits& limits, Visit visit) {
  for (const ItemPath& item : itemPaths(kindFolder, choice)) visitItemFile(item, visit, limits);
}

// The file's to-dos with their places.
std::vector<FoundTodo> todosIn(icalcomponent* calendar, const ItemSource& source) {
  std::vector<bridge::Reminder> reminders = remindersInCalendar(calendar, source);
  std::vector<TodoPlace> places = todoPlaces(calendar, source);
  std::vector<FoundTodo> todos;
  for (std::size_t i = 0; i < reminders.size() && i < places.size(); ++i) {
    todos.push_back({std::move(reminders[i]), std::move(places[i])});
  }
  return todos;
}

// Reads every reminder of the store, open and completed, on a thread of the store's own, as
// the platform's searches run; it owns copies of all it reads, so it may outlive the store
// object and the operation that started it. Every list is read, chosen or not: whether a
// reminder shares its identity with another decides its identifier, and that must not
// depend on the lists asked for.
RemindersReading readReminders(StoreRoot root, ItemLimits storeLimits, std::optional<CacheSettings> cache,
                               bridge::Moment now) {
  const ItemLimits limits = storeLimits.forTodos();
  std::promise<std::vector<FoundTodo>> promise;
  RemindersReading reading = promise.get_future().share();
  std::thread([root = std::move(root), limits, cache = std::move(cache), now, promise = std::move(promise)]() mutable {
    const std::string kindFolder = root.kindFolder(EntityType::reminder);
    const std::vector<ItemPath> paths = itemPaths(kindFolder, std::nullopt);
    prepareZones();
    CachedReading cached(cache, root.path, kindFolder, [&] { return icalCacheIdentity(kindFolder); }, now,
                         limits.maxFileBytes);
    const CachedReading::ReadTodos read = [&](const std::string& text, const ItemSource& source) {
      const ParsedCalendar calendar = parsedWithinLimits(text, limits);
      return calendar ? todosIn(calendar.get(), source) : std::vector<FoundTodo>{};
    };
    promise.set_value(std::move(*remindersOfFiles(cached, paths, read)));
  }).detach();
  return reading;
}

}  // namespace

IcalStore::IcalStore(StoreRoot root, Clock clock, ItemLimits limits, std::chrono::milliseconds lockWait,
                     std::optional<CacheSettings> cache)
    : root_(std::move(root)), clock_(std::move(clock)), lockWait_(lockWait), limits_(limits), cache_(std::move(cache)) {}

bridge::Moment IcalStore::systemNow() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

int IcalStore::authorizationStatus(EntityType type) { return folderStatus(root_.kindFolder(type)); }

// Only a user who has never had the folder is given one; any other state is the user's own
// doing, and asking changes nothing.
void IcalStore::requestAccess(EntityType type, Done done) {
  if (folderStatus(root_.kindFolder(type)) == 0) {
    if (type == EntityType::event) createKindFolder(root_.kindFolder(type), "calendar", "Calendar");
    else createKindFolder(root_.kindFolder(type), "reminders", "Reminders");
  }
  done();
}

std::vector<Calendar> IcalStore::calendars(EntityType type) { return calendarsOf(root_, type); }

std::optional<Calendar> IcalStore::defaultCalendarForNewReminders() { return defaultReminderList(root_); }

std::optional<Calendar> IcalStore::calendarWithIdentifier(const std::string& identifier) {
  return calendarNamed(root_, identifier);
}

// Files are most often named after the UID they hold, so those are read first; the search
// stops at the first match instead of parsing the whole store. That first match is the
// reminder that keeps the identity as its identifier (see giveIdentifiers); the others are
// found by their qualified identifiers, which only a search of the whole store can resolve.
std::optional<IcalStore::ReadReminder> IcalStore::findReminder(const std::string& identifier) {
  std::vector<ItemPath> paths = itemPaths(root_.kindFolder(EntityType::reminder), std::nullopt);
  std::optional<ReadReminder> found;
  const auto search = [&](const std::string& identity, const auto& matches) {
    auto match = [&](const ItemFile& file, icalcomponent* calendar, const ItemSource& source) {
      for (FoundTodo& todo : todosIn(calendar, source)) {
        if (todo.place.identity != identity || !matches(todo)) continue;
        todo.reminder.identifier = identifier;
        found = ReadReminder{file, std::move(todo.reminder), std::move(todo.place)};
        return;
      }
    };
    for (const ItemPath& item : paths) {
      visitItemFile(item, match, limits_.forTodos());
      if (found) break;
    }
  };
  std::stable_partition(paths.begin(), paths.end(),
                        [&](const ItemPath& item) { return stemOf(item.path) == identifier; });
  search(identifier, [](const FoundTodo&) { return true; });
  if (const auto identity = identityOfQualified(identifier); !found && identity) {
    search(*identity, [&](const FoundTodo& todo) {
      return qualifiedIdentifier(todo.place, todo.reminder.calendarIdentifier) == identifier;
    });
  }
  return found;
}

std::optional<bridge::CalendarItem> IcalStore::calendarItemWithIdentifier(const std::string& identifier) {
  if (auto reminder = findReminder(identifier)) {
    read_[identifier] = *reminder;
    return reminder->reminder;
  }
  std::optional<bridge::CalendarItem> event;
  forEachItemFile(root_.kindFolder(EntityType::event), std::nullopt, limits_,
                  [&](const ItemFile&, icalcomponent* calendar, const ItemSource& source) {
                    if (event) return;
                    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
                         c != nullptr; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
                      if (itemIdentifier(c, source) != identifier) continue;
                      bridge::Event e;
                      e.calendarItemIdentifier = identifier;
                      e.calendarIdentifier = source.calendarIdentifier;
                      event = e;
                      return;
                    }
                  });
  return event;
}

std::vector<bridge::Event> IcalStore::events(bridge::Moment from, bridge::Moment to,
                                             const CalendarChoice& calendars) {
  const std::string kindFolder = root_.kindFolder(EntityType::event);
  const std::vector<ItemPath> paths = itemPaths(kindFolder, calendars);
  prepareZones();
  CachedReading cached(cache_, root_.path, kindFolder, [&] { return icalCacheIdentity(kindFolder); }, clock_(),
                       limits_.maxFileBytes);
  const CachedReading::ReadEvents read = [&](const std::string& text, const ItemSource& source, bridge::Moment f,
                                             bridge::Moment t, std::size_t maxEvents) -> std::optional<FileEvents> {
    const ParsedCalendar calendar = parsedWithinLimits(text, limits_);
    if (!calendar) return FileEvents{};
    return eventsWithinBudget(calendar.get(), source, f, t, limits_, maxEvents);
  };
  return std::move(*eventsOfFiles(cached, paths, calendars, from, to, read));
}

// A request for reminders asks for the open ones and then for those completed since a
// moment: the reading for the first (of every list) is kept for the second, so every file
// is read once for both. The second takes it, so a later search reads afresh.
void IcalStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  lastReading_ = readReminders(root_, limits_, cache_, clock_());
  searchReminders(*lastReading_, lists, openReminders(), std::move(found));
}

void IcalStore::fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists,
                                        RemindersFound found) {
  std::optional<RemindersReading> reading = std::exchange(lastReading_, std::nullopt);
  if (!reading) reading = readReminders(root_, limits_, cache_, clock_());
  searchReminders(*reading, lists, remindersCompletedSince(since), std::move(found));
}

bool IcalStore::saveReminder(bridge::Reminder& reminder) {
  lastReading_.reset();
  if (reminder.identifier.empty()) return saveNew(reminder);
  auto read = read_.find(reminder.identifier);
  if (read == read_.end()) {
    auto found = findReminder(reminder.identifier);
    if (!found) return false;
    read = read_.emplace(reminder.identifier, std::move(*found)).first;
  }
  const ReadReminder before = std::move(read->second);
  read_.erase(read);
  const std::string folder = folderOf(before.file.path);
  std::optional<bridge::Reminder> saved;
  if (const auto lock = FolderLock::acquire(folder, lockWait_)) saved = saveOverLatest(before, reminder);
  removeStaleTemporaries(folder, clock_());
  if (!saved) return false;
  reminder = std::move(*saved);
  return true;
}

// Runs with the folder locked, so no other bridge replaces the file until this one has: the
// file is read again, and a change made to an older version than the one there now is made
// to the newer one, if it still applies. The file's stamp is checked once more just before
// the rename, which is all that can be done against writers that take no lock.
std::optional<bridge::Reminder> IcalStore::saveOverLatest(const ReadReminder& before,
                                                          const bridge::Reminder& after) {
  // The newer version is held to the same limits as any file read.
  const ItemLimits limits = limits_.forTodos();
  const auto latest = readItemFile(before.file.path, limits.maxFileBytes);
  if (!latest || !textWithinLimits(latest->text, limits)) return std::nullopt;
  std::optional<bridge::Reminder> current;
  if (latest->stamp == before.file.stamp) {
    current = before.reminder;
  } else if (const ParsedCalendar calendar = parseCalendar(latest->text)) {
    const ItemSource source{before.reminder.calendarIdentifier, before.place.fileStem};
    for (FoundTodo& todo : todosIn(calendar.get(), source)) {
      if (todo.place.identity == before.place.identity && todo.place.occurrence == before.place.occurrence) {
        current = std::move(todo.reminder);
      }
    }
  }
  if (!current) return std::nullopt;
  const auto changed = rebasedChange(before.reminder, after, *current);
  if (!changed) return std::nullopt;
  const auto text = patchTodo(latest->text, before.place, *current, *changed, clock_());
  if (!text || !replaceIfUnchanged(*latest, *text)) return std::nullopt;
  return changed;
}

bool IcalStore::saveNew(bridge::Reminder& reminder) {
  std::optional<Collection> list;
  for (const Collection& c : collections(root_.kindFolder(EntityType::reminder))) {
    if (c.identifier == reminder.calendarIdentifier) list = c;
  }
  if (!list) return false;
  // A UID of our own making is always safe as a file name.
  const std::string uid = halvik::randomUuid();
  const auto text = newTodoText(reminder, uid, clock_());
  const bool created = text && createExclusively(list->path, uid + ".ics", *text);
  removeStaleTemporaries(list->path, clock_());
  if (!created) return false;
  reminder.identifier = uid;
  return true;
}

}  // namespace halvik::store
