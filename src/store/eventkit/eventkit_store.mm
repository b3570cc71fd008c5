// SPDX-License-Identifier: MIT
#include "store/eventkit/eventkit_store.h"

#import <EventKit/EventKit.h>

#include <set>

#include "store/eventkit/eventkit_values.h"

// Written for ARC, as the Mac build compiles it. The Linux build of the adapters has no ARC
// runtime and runs this with manual reference counting; the few places where that differs
// are marked.

namespace halvik::store {

using namespace eventkit;
using bridge::Calendar;
using bridge::EntityType;
using bridge::Event;
using bridge::Moment;
using bridge::Reminder;

struct EventKitStore::PlatformObjects {
  EKEventStore* store = nil;
  // Reminders read by identifier, kept so that a save changes the very object read.
  NSMutableDictionary<NSString*, EKReminder*>* reminders = nil;
  // Every calendar seen, by identifier, to turn the bridge's calendar choices back into
  // the platform's calendars.
  NSMutableDictionary<NSString*, EKCalendar*>* calendars = nil;

  Calendar remember(EKCalendar* calendar) {
    if (calendar.calendarIdentifier != nil) [calendars setObject:calendar forKey:calendar.calendarIdentifier];
    return calendarOf(calendar);
  }

  NSArray<EKCalendar*>* _Nullable platformCalendars(const CalendarChoice& choice) {
    if (!choice) return nil;
    NSMutableArray<EKCalendar*>* chosen = [NSMutableArray array];
    for (const Calendar& c : *choice) {
      NSString* identifier = nsString(c.identifier);
      EKCalendar* calendar = [calendars objectForKey:identifier];
      if (calendar == nil) calendar = [store calendarWithIdentifier:identifier];
      if (calendar != nil) [chosen addObject:calendar];
    }
    return chosen;
  }

  void fetch(NSPredicate* predicate, RemindersFound found) {
    [store fetchRemindersMatchingPredicate:predicate
                                completion:^(NSArray<EKReminder*>* _Nullable fetched) {
                                  @autoreleasepool {
                                    std::optional<std::vector<Reminder>> result;
                                    if (fetched != nil) {
                                      result.emplace();
                                      for (EKReminder* r in fetched) result->push_back(reminderOf(r));
                                    }
                                    found(std::move(result));
                                  }
                                }];
  }
};

EventKitStore::EventKitStore() : objects_(std::make_unique<PlatformObjects>()) {
  @autoreleasepool {
    objects_->store = [[EKEventStore alloc] init];
    objects_->reminders = [[NSMutableDictionary alloc] init];
    objects_->calendars = [[NSMutableDictionary alloc] init];
  }
}

EventKitStore::~EventKitStore() {
#if !__has_feature(objc_arc)
  [objects_->calendars release];
  [objects_->reminders release];
  [objects_->store release];
#endif
}

int EventKitStore::authorizationStatus(EntityType type) {
  @autoreleasepool {
    return static_cast<int>([EKEventStore authorizationStatusForEntityType:entityTypeOf(type)]);
  }
}

void EventKitStore::requestAccess(EntityType type, Done done) {
  @autoreleasepool {
    // Whether access was granted is read afresh afterwards; the reply only says it is settled.
    EKEventStoreRequestAccessCompletionHandler settled = ^(BOOL, NSError* _Nullable) {
      done();
    };
    if (@available(macOS 14.0, *)) {
      if (type == EntityType::reminder) {
        [objects_->store requestFullAccessToRemindersWithCompletion:settled];
      } else {
        [objects_->store requestFullAccessToEventsWithCompletion:settled];
      }
    } else {
      [objects_->store requestAccessToEntityType:entityTypeOf(type) completion:settled];
    }
  }
}

std::vector<Calendar> EventKitStore::calendars(EntityType type) {
  @autoreleasepool {
    std::vector<Calendar> found;
    for (EKCalendar* calendar in [objects_->store calendarsForEntityType:entityTypeOf(type)]) {
      found.push_back(objects_->remember(calendar));
    }
    return found;
  }
}

std::optional<Calendar> EventKitStore::defaultCalendarForNewReminders() {
  @autoreleasepool {
    EKCalendar* calendar = [objects_->store defaultCalendarForNewReminders];
    if (calendar == nil) return std::nullopt;
    return objects_->remember(calendar);
  }
}

std::optional<Calendar> EventKitStore::calendarWithIdentifier(const std::string& identifier) {
  @autoreleasepool {
    EKCalendar* calendar = [objects_->store calendarWithIdentifier:nsString(identifier)];
    if (calendar == nil) return std::nullopt;
    return objects_->remember(calendar);
  }
}

std::optional<bridge::CalendarItem> EventKitStore::calendarItemWithIdentifier(
    const std::string& identifier) {
  @autoreleasepool {
    EKCalendarItem* item = [objects_->store calendarItemWithIdentifier:nsString(identifier)];
    if ([item isKindOfClass:[EKReminder class]]) {
      EKReminder* reminder = (EKReminder*)item;
      if (reminder.calendarItemIdentifier != nil) {
        [objects_->reminders setObject:reminder forKey:reminder.calendarItemIdentifier];
      }
      return reminderOf(reminder);
    }
    if ([item isKindOfClass:[EKEvent class]]) return eventOf((EKEvent*)item);
    return std::nullopt;
  }
}

std::vector<Event> EventKitStore::events(Moment from, Moment to, const CalendarChoice& calendars) {
  @autoreleasepool {
    NSPredicate* predicate =
        [objects_->store predicateForEventsWithStartDate:nsDate(from)
                                                 endDate:nsDate(to)
                                               calendars:objects_->platformCalendars(calendars)];
    std::vector<Event> found;
    for (EKEvent* event in [objects_->store eventsMatchingPredicate:predicate]) {
      found.push_back(eventOf(event));
    }
    return found;
  }
}

void EventKitStore::fetchIncompleteReminders(const CalendarChoice& lists, RemindersFound found) {
  @autoreleasepool {
    objects_->fetch([objects_->store
                        predicateForIncompleteRemindersWithDueDateStarting:nil
                                                                    ending:nil
                                                                 calendars:objects_->platformCalendars(lists)],
                    std::move(found));
  }
}

void EventKitStore::fetchCompletedReminders(Moment since, const CalendarChoice& lists,
                                            RemindersFound found) {
  @autoreleasepool {
    objects_->fetch([objects_->store
                        predicateForCompletedRemindersWithCompletionDateStarting:nsDate(since)
                                                                          ending:nil
                                                                       calendars:objects_->platformCalendars(lists)],
                    std::move(found));
  }
}

namespace {

// Alarms the bridge kept carry the key they were read with; the others are gone. Alarms
// without a key are the bridge's own and are added.
void applyAlarms(EKReminder* reminder, const std::vector<bridge::Alarm>& alarms) {
  std::set<int> kept;
  for (const bridge::Alarm& alarm : alarms) {
    if (alarm.storeKey) kept.insert(*alarm.storeKey);
  }
  NSArray<EKAlarm*>* before = [reminder.alarms copy];
#if !__has_feature(objc_arc)
  [before autorelease];
#endif
  int key = 0;
  for (EKAlarm* alarm in before) {
    if (kept.count(key++) == 0) [reminder removeAlarm:alarm];
  }
  for (const bridge::Alarm& alarm : alarms) {
    if (alarm.storeKey) continue;
    if (alarm.absoluteDate) {
      [reminder addAlarm:[EKAlarm alarmWithAbsoluteDate:nsDate(*alarm.absoluteDate)]];
    } else if (alarm.relativeOffset) {
      [reminder addAlarm:[EKAlarm alarmWithRelativeOffset:static_cast<NSTimeInterval>(*alarm.relativeOffset)]];
    }
  }
}

}  // namespace

bool EventKitStore::saveReminder(Reminder& reminder) {
  @autoreleasepool {
    EKEventStore* store = objects_->store;
    const bool isNew = reminder.identifier.empty();
    EKReminder* target = nil;
    if (isNew) {
      target = [EKReminder reminderWithEventStore:store];
    } else {
      target = [objects_->reminders objectForKey:nsString(reminder.identifier)];
      if (target == nil) {
        EKCalendarItem* item = [store calendarItemWithIdentifier:nsString(reminder.identifier)];
        if (![item isKindOfClass:[EKReminder class]]) return false;
        target = (EKReminder*)item;
      }
    }
    NSString* calendarIdentifier = nsString(reminder.calendarIdentifier);
    if (![target.calendar.calendarIdentifier isEqualToString:calendarIdentifier]) {
      EKCalendar* calendar = [objects_->calendars objectForKey:calendarIdentifier];
      if (calendar == nil) calendar = [store calendarWithIdentifier:calendarIdentifier];
      if (calendar == nil) return false;
      target.calendar = calendar;
    }
    target.title = reminder.title ? nsString(*reminder.title) : nil;
    // Setting the done state also sets or clears the completion date: touch it only on a change.
    if (target.completed != reminder.completed) target.completed = reminder.completed;
    target.dueDateComponents = reminder.due ? dateComponentsOf(*reminder.due) : nil;
    applyAlarms(target, reminder.alarms);
    NSError* error = nil;  // its details are dropped: a refusal is all the bridge reports
    if (![store saveReminder:target commit:YES error:&error]) return false;
    if (isNew) {
      reminder.identifier = stringOrEmpty(target.calendarItemIdentifier);
      if (target.calendarItemIdentifier != nil) {
        [objects_->reminders setObject:target forKey:target.calendarItemIdentifier];
      }
    }
    return true;
  }
}

}  // namespace halvik::store
