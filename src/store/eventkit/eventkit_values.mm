// SPDX-License-Identifier: MIT
#include "store/eventkit/eventkit_values.h"

#include <cmath>

namespace halvik::store::eventkit {
namespace {

std::optional<long long> componentOf(NSInteger value) {
  if (value == NSDateComponentUndefined) return std::nullopt;
  return static_cast<long long>(value);
}

NSInteger componentValue(const std::optional<long long>& value) {
  return value ? static_cast<NSInteger>(*value) : NSDateComponentUndefined;
}

std::vector<double> componentsOf(CGColorRef colour) {
  const CGFloat* values = CGColorGetComponents(colour);
  if (values == nullptr) return {};
  return std::vector<double>(values, values + CGColorGetNumberOfComponents(colour));
}

bridge::Colour::Space spaceOf(CGColorRef colour) {
  switch (CGColorSpaceGetModel(CGColorGetColorSpace(colour))) {
    case kCGColorSpaceModelMonochrome: return bridge::Colour::Space::grey;
    default: return bridge::Colour::Space::other;
  }
}

}  // namespace

NSString* nsString(const std::string& text) {
  NSString* converted = [[NSString alloc] initWithBytes:text.data()
                                                 length:text.size()
                                               encoding:NSUTF8StringEncoding];
#if !__has_feature(objc_arc)
  [converted autorelease];
#endif
  return converted != nil ? converted : @"";
}

std::optional<std::string> optionalString(NSString* text) {
  if (text == nil) return std::nullopt;
  const char* bytes = [text UTF8String];
  return std::string(bytes != nullptr ? bytes : "");
}

std::string stringOrEmpty(NSString* text) { return optionalString(text).value_or(""); }

NSDate* nsDate(bridge::Moment moment) {
  const double seconds = static_cast<double>(moment.time_since_epoch().count()) / 1e6;
  return [NSDate dateWithTimeIntervalSince1970:seconds];
}

std::optional<bridge::Moment> momentOf(NSDate* date) {
  if (date == nil) return std::nullopt;
  const double seconds = [date timeIntervalSince1970];
  if (!std::isfinite(seconds)) return std::nullopt;
  return bridge::Moment(std::chrono::microseconds(std::llround(seconds * 1e6)));
}

EKEntityType entityTypeOf(bridge::EntityType type) {
  return type == bridge::EntityType::reminder ? EKEntityTypeReminder : EKEntityTypeEvent;
}

std::optional<bridge::Colour> colourOf(CGColorRef colour) {
  if (colour == nullptr) return std::nullopt;
  CGColorSpaceRef srgb = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  CGColorRef converted = nullptr;
  if (srgb != nullptr) {
    converted = CGColorCreateCopyByMatchingToColorSpace(srgb, kCGRenderingIntentDefault, colour,
                                                        nullptr);
  }
  CGColorSpaceRelease(srgb);
  if (converted == nullptr) return bridge::Colour{spaceOf(colour), componentsOf(colour)};
  bridge::Colour inSrgb{bridge::Colour::Space::srgb, componentsOf(converted)};
  CGColorRelease(converted);
  return inSrgb;
}

bridge::Calendar calendarOf(EKCalendar* calendar) {
  bridge::Calendar c;
  c.identifier = stringOrEmpty(calendar.calendarIdentifier);
  c.title = stringOrEmpty(calendar.title);
  EKSource* source = calendar.source;
  if (source != nil) c.sourceTitle = stringOrEmpty(source.title);
  c.colour = colourOf(calendar.CGColor);
  c.allowedEntityTypes = static_cast<unsigned>(calendar.allowedEntityTypes);
  return c;
}

std::optional<bridge::DueComponents> dueOf(NSDateComponents* components) {
  if (components == nil) return std::nullopt;
  bridge::DueComponents due;
  due.year = componentOf([components year]);
  due.month = componentOf([components month]);
  due.day = componentOf([components day]);
  due.hour = componentOf([components hour]);
  due.minute = componentOf([components minute]);
  if (NSTimeZone* zone = [components timeZone]) due.timeZone = optionalString([zone name]);
  return due;
}

NSDateComponents* dateComponentsOf(const bridge::DueComponents& due) {
  NSDateComponents* components = [[NSDateComponents alloc] init];
#if !__has_feature(objc_arc)
  [components autorelease];
#endif
  // EventKit raises an exception for due components in any calendar but the Gregorian one,
  // and the user's own calendar may be another.
  [components setCalendar:[NSCalendar calendarWithIdentifier:NSCalendarIdentifierGregorian]];
  [components setYear:componentValue(due.year)];
  [components setMonth:componentValue(due.month)];
  [components setDay:componentValue(due.day)];
  [components setHour:componentValue(due.hour)];
  [components setMinute:componentValue(due.minute)];
  if (due.timeZone) {
    // A zone the platform does not know leaves the components in the user's own zone.
    if (NSTimeZone* zone = [NSTimeZone timeZoneWithName:nsString(*due.timeZone)]) {
      [components setTimeZone:zone];
    }
  }
  return components;
}

bridge::Reminder reminderOf(EKReminder* reminder) {
  bridge::Reminder r;
  r.identifier = stringOrEmpty(reminder.calendarItemIdentifier);
  r.title = optionalString(reminder.title);
  r.calendarIdentifier = stringOrEmpty(reminder.calendar.calendarIdentifier);
  r.completed = reminder.completed;
  r.completionDate = momentOf(reminder.completionDate);
  r.due = dueOf(reminder.dueDateComponents);
  int key = 0;
  for (EKAlarm* alarm in reminder.alarms) {
    bridge::Alarm a;
    a.absoluteDate = momentOf(alarm.absoluteDate);
    if (!a.absoluteDate) a.relativeOffset = std::llround(alarm.relativeOffset);
    a.storeKey = key++;
    r.alarms.push_back(a);
  }
  return r;
}

bridge::Event eventOf(EKEvent* event) {
  bridge::Event e;
  e.eventIdentifier = optionalString(event.eventIdentifier);
  e.calendarItemIdentifier = stringOrEmpty(event.calendarItemIdentifier);
  e.title = optionalString(event.title);
  if (EKCalendar* calendar = event.calendar) e.calendarIdentifier = stringOrEmpty(calendar.calendarIdentifier);
  e.start = momentOf(event.startDate);
  e.end = momentOf(event.endDate);
  e.allDay = event.allDay;
  e.location = optionalString(event.location);
  if (NSURL* url = event.URL) e.url = optionalString([url absoluteString]);
  return e;
}

}  // namespace halvik::store::eventkit
