// SPDX-License-Identifier: MIT
// The scenario tests, run through the store over the real calendar service (started in the
// private session bus this test program runs in). The memory store is the scenario's data,
// which a mirror writes into the service before each call; a save is read back from the
// service into it. The service has no permission states, cannot be told to drop or delay a
// search or refuse a save: those states and faults are the memory store's, injected around
// the store over the service, which answers everything else. A search's answer is waited
// for and then delivered as the memory store would deliver it.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "bridge/due_moment.h"
#include "bridge/store_under_test.h"
#include "service_fixture.h"
#include "service_mirror.h"
#include "store/calendar_service/calendar_service_store.h"
#include "store/zones/ical_time_zones.h"

namespace halvik::testing {
namespace {

using bridge::CalendarStore;
using bridge::EntityType;
using store::MemoryStore;

ServiceMirror& mirror() {
  static ServiceMirror* const kept = new ServiceMirror(privateService());
  return *kept;
}

// The store over the service, with the memory store's states and faults around it.
class MirroredServiceStore : public CalendarStore {
 public:
  explicit MirroredServiceStore(MemoryStore& data)
      : data_(data), real_([] { return privateService(); }) {}

  int authorizationStatus(EntityType type) override { return data_.status.at(type); }

  void requestAccess(EntityType type, Done done) override {
    ++data_.accessRequests;
    if (const auto after = data_.statusAfterRequest.find(type); after != data_.statusAfterRequest.end()) {
      data_.status[type] = after->second;
    }
    if (!data_.accessRequestCallsBack) return kept_.push_back(std::move(done));
    real_.requestAccess(type, std::move(done));
  }

  std::vector<bridge::Calendar> calendars(EntityType type) override {
    held();
    return real_.calendars(type);
  }
  std::optional<bridge::Calendar> defaultCalendarForNewReminders() override {
    held();
    return real_.defaultCalendarForNewReminders();
  }
  std::optional<bridge::Calendar> calendarWithIdentifier(const std::string& identifier) override {
    held();
    return real_.calendarWithIdentifier(identifier);
  }
  std::optional<bridge::CalendarItem> calendarItemWithIdentifier(const std::string& identifier) override {
    held();
    return real_.calendarItemWithIdentifier(identifier);
  }
  std::vector<bridge::Event> events(bridge::Moment from, bridge::Moment to, const CalendarChoice& calendars) override {
    held();
    return real_.events(from, to, calendars);
  }

  void fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) override {
    deliver(searched([&](RemindersFound done) { real_.fetchIncompleteReminders(lists, std::move(done)); }),
            std::move(found));
  }
  void fetchCompletedReminders(bridge::Moment since, const CalendarChoice& lists, RemindersFound found) override {
    deliver(searched([&](RemindersFound done) { real_.fetchCompletedReminders(since, lists, std::move(done)); }),
            std::move(found));
  }

  bool saveReminder(bridge::Reminder& reminder) override {
    held();
    ++data_.saves;
    if (data_.refuseSaves) return false;
    if (!real_.saveReminder(reminder)) return false;
    readBack(reminder.identifier);
    return true;
  }

 private:
  void held() { mirror().hold(data_); }

  using Found = std::optional<std::vector<bridge::Reminder>>;

  // What the real search found, waited for here: the service takes its time, which the
  // scenarios' short time-outs are not meant for.
  Found searched(const std::function<void(RemindersFound)>& search) {
    held();
    ++data_.fetches;
    if (data_.fetchGivesNoArray) return std::nullopt;
    auto answer = std::make_shared<std::promise<Found>>();
    search([answer](Found reminders) { answer->set_value(std::move(reminders)); });
    return answer->get_future().get();
  }

  // The search's answer, delivered as the memory store delivers it.
  void deliver(Found reminders, RemindersFound found) {
    switch (data_.delivery) {
      case MemoryStore::Delivery::atOnce:
        return found(std::move(reminders));
      case MemoryStore::Delivery::never:
        return kept_.push_back([found] {});
      case MemoryStore::Delivery::laterFromThread:
        std::thread([found, reminders = std::move(reminders), delay = data_.deliveryDelay]() mutable {
          std::this_thread::sleep_for(delay);
          found(std::move(reminders));
        }).detach();
    }
  }

  // What the service now holds of a saved reminder becomes the scenario's data. A zoned due
  // date reads back as its moment in UTC; where that is the moment the data named, the
  // data keeps its own form.
  void readBack(const std::string& identifier) {
    const auto item = real_.calendarItemWithIdentifier(identifier);
    if (!item || !std::holds_alternative<bridge::Reminder>(*item)) {
      ADD_FAILURE() << "a saved reminder is not in the service: " << identifier;
      return;
    }
    bridge::Reminder stored = std::get<bridge::Reminder>(*item);
    auto kept = std::find_if(data_.reminders.begin(), data_.reminders.end(),
                             [&](const bridge::Reminder& r) { return r.identifier == identifier; });
    if (kept == data_.reminders.end()) {
      data_.reminders.push_back(std::move(stored));
    } else {
      if (kept->due && stored.due && bridge::momentFromComponents(*kept->due, zones_) ==
                                         bridge::momentFromComponents(*stored.due, zones_)) {
        stored.due = kept->due;
      }
      *kept = std::move(stored);
    }
    mirror().heldAfterSave(data_);
  }

  MemoryStore& data_;
  store::CalendarServiceStore real_;
  store::IcalTimeZones zones_;
  std::vector<std::function<void()>> kept_;  // callbacks that never come
};

class CalendarServiceUnderTest : public StoreUnderTest {
 public:
  MemoryStore& data() override { return data_; }
  CalendarStore& bridge() override { return store_; }
  std::optional<std::string> unheld() override { return ServiceMirror::unheld(data_); }

 private:
  MemoryStore data_;
  MirroredServiceStore store_{data_};
};

}  // namespace

std::vector<std::string> storeVariants() { return {"calendar_service"}; }

std::unique_ptr<StoreUnderTest> makeStoreUnderTest(const std::string&) {
  return std::make_unique<CalendarServiceUnderTest>();
}

}  // namespace halvik::testing
