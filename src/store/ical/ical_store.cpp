#include "store/ical/ical_store.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <thread>
#include <utility>

#include "shared/random_uuid.h"
#include "store/ical/event_prefilter.h"
#include "store/ical/folder_access.h"
#include "store/ical/folder_lock.h"
#include "store/ical/ical_items.h"
#include "store/ical/item_limits.h"
#include "store/ical/rebased_change.h"
#include "store/ical/reminder_identifiers.h"
#include "store/ical/system_zones.h"
#include "store/ical/todo_text.h"

namespace halvik::store {
namespace {

using bridge::Calendar;
using bridge::EntityType;

Calendar calendarOf(const Collection& collection, EntityType type) {
  return {collection.identifier, collection.title, collection.accountTitle, collection.colour,
          type == EntityType::event ? bridge::eventEntityMask : bridge::reminderEntityMask};
}

bool chosen(const Collection& collection, const bridge::CalendarStore::CalendarChoice& choice) {
  if (!choice) return true;
  for (const Calendar& c : *choice) {
    if (c.identifier == collection.identifier) return true;
  }
  return false;
}

std::string stemOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  return name.substr(0, name.size() - 4);  // item files end in ".ics"
}

using FileFilter = std::function<bool(const std::string& text)>;

struct ItemPath {
  std::string path;
  std::string calendarIdentifier;
};

std::vector<ItemPath> itemPaths(const std::string& kindFolder,
                                const bridge::CalendarStore::CalendarChoice& choice) {
  std::vector<ItemPath> paths;
  for (const Collection& collection : collections(kindFolder)) {
    if (!chosen(collection, choice)) continue;
    for (std::string& path : itemFiles(collection.path)) paths.push_back({std::move(path), collection.identifier});
  }
  return paths;
}

// Reads and parses one item file and calls `visit(file, calendar, source)` on it, unless it
// cannot be read or parsed, is past the limits, or `wanted` (when given) passes over its text.
template <typename Visit>
void visitItemFile(const ItemPath& item, Visit& visit, const FileFilter& wanted, const ItemLimits& limits) {
  const auto file = readItemFile(item.path, limits.maxFileBytes);
  if (!file || !textWithinLimits(file->text, limits) || (wanted && !wanted(file->text))) return;
  const ParsedCalendar calendar = parseCalendar(file->text);
  if (!calendar || !zonesWithinLimits(calendar.get(), limits)) return;
  visit(*file, calendar.get(), ItemSource{item.calendarIdentifier, stemOf(item.path)});
}

// Calls `visit` for every parsed item file of the chosen collections, in order.
template <typename Visit>
void forEachItemFile(const std::string& kindFolder, const bridge::CalendarStore::CalendarChoice& choice,
                     const ItemLimits& limits, Visit visit) {
  for (const ItemPath& item : itemPaths(kindFolder, choice)) visitItemFile(item, visit, {}, limits);
}

// What `collect(file, calendar, source, out)` gathers from every item file of the chosen
// collections, in the store's order. Files are read and parsed on several threads at once:
// that is where the time goes, and each file stands alone.
template <typename Item, typename Collect>
std::vector<Item> collectFromItemFiles(const std::string& kindFolder,
                                       const bridge::CalendarStore::CalendarChoice& choice,
                                       const ItemLimits& limits, Collect collect,
                                       const FileFilter& wanted = {}) {
  const std::vector<ItemPath> paths = itemPaths(kindFolder, choice);
  prepareZones();
  constexpr std::size_t filesPerWorker = 256;
  const std::size_t workers = std::clamp<std::size_t>(
      std::min<std::size_t>(std::thread::hardware_concurrency(), paths.size() / filesPerWorker), 1, 8);
  std::vector<std::vector<Item>> parts(workers);
  const auto work = [&](std::size_t worker) {
    const std::size_t begin = paths.size() * worker / workers, end = paths.size() * (worker + 1) / workers;
    auto visit = [&](const ItemFile& file, icalcomponent* calendar, const ItemSource& source) {
      collect(file, calendar, source, parts[worker]);
    };
    for (std::size_t i = begin; i < end; ++i) visitItemFile(paths[i], visit, wanted, limits);
  };
  std::vector<std::thread> helpers;
  for (std::size_t w = 1; w < workers; ++w) helpers.emplace_back(work, w);
  work(0);
  for (std::thread& t : helpers) t.join();
  std::vector<Item> all;
  for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(all));
  return all;
}

using ReminderFilter = std::function<bool(const bridge::Reminder&)>;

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

bool inChoice(const std::string& calendarIdentifier, const bridge::CalendarStore::CalendarChoice& choice) {
  return !choice || std::any_of(choice->begin(), choice->end(), [&](const Calendar& c) {
    return c.identifier == calendarIdentifier;
  });
}

// Reads every reminder of the store, open and completed, on a thread of the store's own, as
// the platform's searches run; it owns copies of all it reads, so it may outlive the store
// object and the operation that started it. Every list is read, chosen or not: whether a
// reminder shares its identity with another decides its identifier, and that must not
// depend on the lists asked for.
IcalStore::RemindersReading readReminders(std::string kindFolder, ItemLimits limits) {
  std::promise<std::vector<bridge::Reminder>> promise;
  IcalStore::RemindersReading reading = promise.get_future().share();
  std::thread([kindFolder = std::move(kindFolder), limits, promise = std::move(promise)]() mutable {
    std::vector<FoundTodo> todos = collectFromItemFiles<FoundTodo>(
        kindFolder, std::nullopt, limits,
        [&](const ItemFile&, icalcomponent* calendar, const ItemSource& source, std::vector<FoundTodo>& out) {
          for (FoundTodo& todo : todosIn(calendar, source)) out.push_back(std::move(todo));
        });
    giveIdentifiers(todos);
    std::vector<bridge::Reminder> all;
    all.reserve(todos.size());
    for (FoundTodo& todo : todos) all.push_back(std::move(todo.reminder));
    promise.set_value(std::move(all));
  }).detach();
  return reading;
}

// Calls `found`, from a thread of its own, with the reminders of `reading` in the chosen
// lists that `keep` passes, once the reading is done.
void searchReminders(const IcalStore::RemindersReading& reading,
                     bridge::CalendarStore::CalendarChoice lists, ReminderFilter keep,
                     bridge::CalendarStore::RemindersFound found) {
  std::thread([reminders = reading, lists = std::move(lists), keep = std::move(keep),
               found = std::move(found)] {
    std::vector<bridge::Reminder> kept;
    for (const bridge::Reminder& r : reminders.get()) {
      if (inChoice(r.calendarIdentifier, lists) && keep(r)) kept.push_back(r);
    }
    found(std::move(kept));
  }).detach();
}

}  // namespace

IcalStore::IcalStore(StoreRoot root, Clock clock, ItemLimits limits, std::chrono::milliseconds lockWait)
    : root_(std::move(root)), clock_(std::move(clock)), lockWait_(lockWait), limits_(limits) {}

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

std::vector<Calendar> IcalStore::calendars(EntityType type) {
  std::vector<Calendar> result;
  for (const Collection& c : collections(root_.kindFolder(type))) result.push_back(calendarOf(c, type));
  return result;
}

// The first reminder list in the store's order; a user chooses another with its order file.
std::optional<Calendar> IcalStore::defaultCalendarForNewReminders() {
  const auto lists = collections(root_.kindFolder(EntityType::reminder));
  if (lists.empty()) return std::nullopt;
  return calendarOf(lists.front(), EntityType::reminder);
}

std::optional<Calendar> IcalStore::calendarWithIdentifier(const std::string& identifier) {
  for (EntityType type : {EntityType::reminder, EntityType::event}) {
    for (const Collection& c : collections(root_.kindFolder(type))) {
      if (c.identifier == identifier) return calendarOf(c, type);
    }
  }
  return std::nullopt;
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
      visitItemFile(item, match, {}, limits_);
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
  return collectFromItemFiles<bridge::Event>(
      root_.kindFolder(EntityType::event), calendars, limits_,
      [&](const ItemFile&, icalcomponent* calendar, const ItemSource& source,
          std::vector<bridge::Event>& out) {
        for (bridge::Event& e : eventsInCalendar(calendar, source, from, to, limits_.maxExpansionSteps)) {
          out.push_back(std::move(e));
        }
      },
      [&](const std::string& text) { return !clearlyOutsideWindow(text, from, to); });
}

// A request for reminders asks for the open ones and then for those completed since a
// moment: the reading for the first (of every list) is kept for the second, so every file
// is read once for both. The second takes it, so a later search reads afresh.
void IcalStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  lastReading_ = readReminders(root_.kindFolder(EntityType::reminder), limits_);
  searchReminders(*lastReading_, lists, [](const bridge::Reminder& r) { return !r.completed; },
                  std::move(found));
}

void IcalStore::fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists,
                                        RemindersFound found) {
  std::optional<RemindersReading> reading = std::exchange(lastReading_, std::nullopt);
  if (!reading) reading = readReminders(root_.kindFolder(EntityType::reminder), limits_);
  searchReminders(*reading, lists,
                  [since](const bridge::Reminder& r) {
                    return r.completed && r.completionDate && *r.completionDate >= since;
                  },
                  std::move(found));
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
  const auto latest = readItemFile(before.file.path, limits_.maxFileBytes);
  if (!latest || !textWithinLimits(latest->text, limits_)) return std::nullopt;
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
