// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bridge/moment.h"

namespace halvik::bridge {

// The store's two kinds of data. The numbers are the ones the main application's side of
// the protocol has always used for them.
enum class EntityType { event = 0, reminder = 1 };

// Bits of Calendar::allowedEntityTypes.
inline constexpr unsigned eventEntityMask = 1;
inline constexpr unsigned reminderEntityMask = 2;

// A calendar colour as the store keeps it: components in the store's own colour space.
struct Colour {
  enum class Space { srgb, grey, other };
  Space space = Space::srgb;
  std::vector<double> components;  // sRGB: red, green, blue, alpha; grey: white, alpha
};

// An event calendar or a reminder list.
struct Calendar {
  std::string identifier;
  std::string title;
  std::optional<std::string> sourceTitle;  // none: the calendar belongs to no account
  std::optional<Colour> colour;
  unsigned allowedEntityTypes = 0;
};

// A reminder's due date as calendar components. Year, month and day are stored as given,
// without any range check; none of them means the components name no moment.
struct DueComponents {
  std::optional<long long> year, month, day, hour, minute;
  std::optional<std::string> timeZone;  // none: the user's current time zone
};

struct Alarm {
  std::optional<Moment> absoluteDate;      // none: the alarm is relative to the due date
  std::optional<long long> relativeOffset;  // seconds from the due date, for relative alarms
  // The store's own handle on an alarm it handed out, so that a save can tell the alarms
  // kept from those removed; none for an alarm made by the bridge.
  std::optional<int> storeKey;
};

struct Reminder {
  std::string identifier;  // empty for a reminder that was never saved
  std::optional<std::string> title;
  std::string calendarIdentifier;
  bool completed = false;
  std::optional<Moment> completionDate;
  std::optional<DueComponents> due;
  std::vector<Alarm> alarms;
};

struct Event {
  std::optional<std::string> eventIdentifier;
  std::string calendarItemIdentifier;
  std::optional<std::string> title;
  std::optional<std::string> calendarIdentifier;  // none: the store gave no calendar
  std::optional<Moment> start, end;
  bool allDay = false;
  std::optional<std::string> location;
  std::optional<std::string> url;  // the link's absolute text
};

using CalendarItem = std::variant<Event, Reminder>;

}  // namespace halvik::bridge
