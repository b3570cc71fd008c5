// SPDX-License-Identifier: MIT
// Translation between EventKit's objects and the bridge's store values, one field at a time.
// Objective-C++ only. Nothing here decides anything: a missing value stays missing.
#pragma once

#import <EventKit/EventKit.h>

#include <optional>
#include <string>

#include "bridge/store_types.h"

namespace halvik::store::eventkit {

NSString* nsString(const std::string& text);
std::optional<std::string> optionalString(NSString* text);
std::string stringOrEmpty(NSString* text);

NSDate* nsDate(bridge::Moment moment);
std::optional<bridge::Moment> momentOf(NSDate* date);

EKEntityType entityTypeOf(bridge::EntityType type);

// The colour in sRGB when the platform can convert it; otherwise as it is, named by its
// colour model, for the bridge to judge.
std::optional<bridge::Colour> colourOf(CGColorRef colour);

bridge::Calendar calendarOf(EKCalendar* calendar);

std::optional<bridge::DueComponents> dueOf(NSDateComponents* components);
NSDateComponents* dateComponentsOf(const bridge::DueComponents& due);

// Each alarm carries its position in the reminder's alarms as its store key.
bridge::Reminder reminderOf(EKReminder* reminder);
bridge::Event eventOf(EKEvent* event);

}  // namespace halvik::store::eventkit
