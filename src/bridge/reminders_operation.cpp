// SPDX-License-Identifier: MIT
#include <memory>
#include <iterator>
#include <mutex>

#include "bridge/access.h"
#include "bridge/clean.h"
#include "bridge/due_words.h"
#include "bridge/failure.h"
#include "bridge/identifiers.h"
#include "bridge/json_text.h"
#include "bridge/limits.h"
#include "bridge/lists.h"
#include "bridge/messages.h"
#include "bridge/moments.h"
#include "bridge/operations.h"

namespace halvik::bridge {
namespace {

// Shared with the store's callbacks, which may come on another thread and, after a time-out,
// after the operation has ended: they own it as much as the operation does.
struct Collected {
  std::mutex lock;
  std::vector<Reminder> reminders;
};

using Fetch = void (*)(CalendarStore&, const CalendarStore::CalendarChoice&, const Moment*,
                       CalendarStore::RemindersFound);

void fetchOpen(CalendarStore& store, const CalendarStore::CalendarChoice& lists, const Moment*,
               CalendarStore::RemindersFound found) {
  store.fetchIncompleteReminders(lists, std::move(found));
}

void fetchCompleted(CalendarStore& store, const CalendarStore::CalendarChoice& lists,
                    const Moment* since, CalendarStore::RemindersFound found) {
  store.fetchCompletedReminders(*since, lists, std::move(found));
}

void collect(BridgeContext& context, const std::shared_ptr<Collected>& collected, Fetch fetch,
             const CalendarStore::CalendarChoice& lists, const Moment* since = nullptr) {
  const bool answered = wait(context.timeouts.reminderFetch, [&](std::function<void()> done) {
    fetch(context.store, lists, since,
          [collected, done](std::optional<std::vector<Reminder>> found) {
            if (found) {
              std::lock_guard guard(collected->lock);
              collected->reminders.insert(collected->reminders.end(),
                                          std::make_move_iterator(found->begin()),
                                          std::make_move_iterator(found->end()));
            }
            done();
          });
  });
  if (!answered) fail(messages::failed, messages::remindersTimedOut);
}

bool fillsTheAnswer(Collected& collected) {
  std::lock_guard guard(collected.lock);
  return collected.reminders.size() >= maxItems;
}

// False when a text of the item was not UTF-8.
bool appendReminderItem(std::string& out, const Reminder& reminder, const TimeZones& zones) {
  if (out.size() > 1) out += ',';
  ObjectText item(out);
  item.flag("done", reminder.completed);
  if (reminder.completed && reminder.completionDate) item.text("doneAt", isoOut(*reminder.completionDate));
  else item.value("doneAt", nullptr);
  item.value("due", dueWords(reminder, zones));
  item.text("id", reminder.identifier);
  item.text("list", reminder.calendarIdentifier);
  item.text("title", clean(reminder.title));
  return item.close();
}

}  // namespace

Json remindersOperation(const Json& request, BridgeContext& context) {
  requireFully(context.store, EntityType::reminder);
  const auto chosen =
      chosenCalendars(context.store, EntityType::reminder, ids("lists", request));
  auto collected = std::make_shared<Collected>();
  if (!chosen || !chosen->empty()) {
    collect(context, collected, fetchOpen, chosen);
    // Open reminders come first: once they fill the answer, no completed one can reach it.
    const std::optional<Moment> since = date("completedSince", request);
    if (since && !fillsTheAnswer(*collected)) {
      collect(context, collected, fetchCompleted, chosen, &*since);
    }
  }
  // Written straight to text, in the keys' order: up to 500 items are most of the answer.
  std::string items = "[";
  bool written = true;
  {
    // Every started fetch has called back by now; the lock only orders us after it.
    std::lock_guard guard(collected->lock);
    const std::size_t kept = std::min(collected->reminders.size(), maxItems);
    items.reserve(kept * typicalItemSize);
    for (std::size_t i = 0; i < kept; ++i) {
      const Reminder& reminder = collected->reminders[i];
      if (isId(reminder.identifier)) written = appendReminderItem(items, reminder, context.zones) && written;
    }
  }
  Json answer;
  answer["lists"] = lists(context.store, EntityType::reminder);
  items += ']';
  answer["reminders"] = writtenJson(written ? std::optional(std::move(items)) : std::nullopt);
  return answer;
}

}  // namespace halvik::bridge
