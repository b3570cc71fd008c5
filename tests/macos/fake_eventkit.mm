// SPDX-License-Identifier: MIT
// The fake EventKit: the stand-in SDK's classes implemented over a memory store. The
// declared classes stay abstract; concrete subclasses hold the data, the way a class
// cluster does. Written with manual reference counting, the only kind this runtime runs.
#include "fake_eventkit.h"

#import <EventKit/EventKit.h>
#include <Block.h>

#include <cmath>
#include <memory>

using halvik::bridge::Alarm;
using halvik::bridge::Calendar;
using halvik::bridge::Colour;
using halvik::bridge::DueComponents;
using halvik::bridge::EntityType;
using halvik::bridge::Event;
using halvik::bridge::Moment;
using halvik::bridge::Reminder;
using halvik::store::MemoryStore;

// The declared classes implement only what is common to every object of theirs; their
// concrete subclasses here implement the rest.
#pragma clang diagnostic ignored "-Wincomplete-implementation"
#pragma clang diagnostic ignored "-Wobjc-property-implementation"

namespace {

halvik::testing::FakeEventKit* current = nullptr;

NSString* text(const std::string& s) {
  return [[[NSString alloc] initWithBytes:s.data() length:s.size() encoding:NSUTF8StringEncoding]
      autorelease];
}
NSString* text(const std::optional<std::string>& s) { return s ? text(*s) : nil; }
std::string stdText(NSString* s) { return s == nil ? std::string() : std::string([s UTF8String]); }
std::optional<std::string> optionalText(NSString* s) {
  if (s == nil) return std::nullopt;
  return stdText(s);
}

NSDate* date(const std::optional<Moment>& m) {
  if (!m) return nil;
  return [NSDate dateWithTimeIntervalSince1970:m->time_since_epoch().count() / 1e6];
}
std::optional<Moment> moment(NSDate* d) {
  if (d == nil) return std::nullopt;
  return Moment(std::chrono::microseconds(std::llround([d timeIntervalSince1970] * 1e6)));
}

EntityType kindOf(EKEntityType type) {
  return type == EKEntityTypeReminder ? EntityType::reminder : EntityType::event;
}

CGColorRef createColour(const std::optional<Colour>& colour) {
  if (!colour) return nullptr;
  CFStringRef name = kCGColorSpaceSRGB;
  if (colour->space == Colour::Space::grey) name = kCGColorSpaceGenericGrayGamma2_2;
  if (colour->space == Colour::Space::other) name = kCGColorSpaceGenericCMYK;
  CGColorSpaceRef space = CGColorSpaceCreateWithName(name);
  // The platform's colours always have every component of their space, alpha last.
  std::vector<CGFloat> components(colour->components.begin(), colour->components.end());
  components.resize(5, 1.0);
  CGColorRef made = CGColorCreate(space, components.data());
  CGColorSpaceRelease(space);
  return made;
}

}  // namespace

@implementation EKObject
@end
@implementation EKSource
@end
@implementation EKCalendar
@end
@implementation EKCalendarItem
@end
@implementation EKEvent
@end

// ---------------------------------------------------------------- sources and calendars

@interface FakeSource : EKSource {
  NSString* title_;
}
- (id)initWithTitle:(NSString*)title;
@end

@implementation FakeSource
- (id)initWithTitle:(NSString*)title {
  if ((self = [super init])) title_ = [title copy];
  return self;
}
- (void)dealloc {
  [title_ release];
  [super dealloc];
}
- (NSString*)title {
  return title_;
}
@end

@interface FakeCalendar : EKCalendar {
  NSString* identifier_;
  NSString* title_;
  EKSource* source_;
  CGColorRef colour_;
  EKEntityMask allowed_;
}
- (id)initWithCalendar:(const Calendar&)calendar;
@end

@implementation FakeCalendar
- (id)initWithCalendar:(const Calendar&)calendar {
  if ((self = [super init])) {
    identifier_ = [text(calendar.identifier) copy];
    title_ = [text(calendar.title) copy];
    if (calendar.sourceTitle) source_ = [[FakeSource alloc] initWithTitle:text(*calendar.sourceTitle)];
    colour_ = createColour(calendar.colour);
    allowed_ = calendar.allowedEntityTypes;
  }
  return self;
}
- (void)dealloc {
  [identifier_ release];
  [title_ release];
  [source_ release];
  CGColorRelease(colour_);
  [super dealloc];
}
- (NSString*)calendarIdentifier {
  return identifier_;
}
- (NSString*)title {
  return title_;
}
- (EKSource*)source {
  return source_;
}
- (CGColorRef)CGColor {
  return colour_;
}
- (EKEntityMask)allowedEntityTypes {
  return allowed_;
}
@end

namespace {

// The world's calendar with this identifier, or one that knows only its identifier when the
// world has none: an item may name a calendar that is gone.
EKCalendar* calendarNamed(MemoryStore& world, const std::string& identifier) {
  std::optional<Calendar> found = world.calendarWithIdentifier(identifier);
  if (!found) found = Calendar{identifier, "", std::nullopt, std::nullopt, 0};
  return [[[FakeCalendar alloc] initWithCalendar:*found] autorelease];
}

NSArray* calendarsFrom(const std::vector<Calendar>& calendars) {
  NSMutableArray* made = [NSMutableArray array];
  for (const Calendar& c : calendars) [made addObject:[[[FakeCalendar alloc] initWithCalendar:c] autorelease]];
  return made;
}

MemoryStore::CalendarChoice choiceFrom(NSArray* calendars) {
  if (calendars == nil) return std::nullopt;
  std::vector<Calendar> chosen;
  for (EKCalendar* c in calendars) chosen.push_back(Calendar{stdText(c.calendarIdentifier), "", {}, {}, 0});
  return chosen;
}

}  // namespace

// ---------------------------------------------------------------- alarms

@interface FakeAlarm : EKAlarm {
  NSDate* absoluteDate_;
  NSTimeInterval relativeOffset_;
}
@end

@implementation EKAlarm
+ (EKAlarm*)alarmWithAbsoluteDate:(NSDate*)date {
  FakeAlarm* alarm = [[[FakeAlarm alloc] init] autorelease];
  alarm.absoluteDate = date;
  return alarm;
}
+ (EKAlarm*)alarmWithRelativeOffset:(NSTimeInterval)offset {
  FakeAlarm* alarm = [[[FakeAlarm alloc] init] autorelease];
  alarm.relativeOffset = offset;
  return alarm;
}
- (id)copyWithZone:(NSZone*)zone {
  return [self retain];
}
@end

@implementation FakeAlarm
- (void)dealloc {
  [absoluteDate_ release];
  [super dealloc];
}
- (NSDate*)absoluteDate {
  return absoluteDate_;
}
- (void)setAbsoluteDate:(NSDate*)date {
  [absoluteDate_ release];
  absoluteDate_ = [date copy];
}
- (NSTimeInterval)relativeOffset {
  return relativeOffset_;
}
- (void)setRelativeOffset:(NSTimeInterval)offset {
  relativeOffset_ = offset;
}
@end

// ---------------------------------------------------------------- reminders

@interface FakeReminder : EKReminder {
  NSString* identifier_;
  NSString* title_;
  EKCalendar* calendar_;
  BOOL completed_;
  NSDate* completionDate_;
  NSDateComponents* due_;
  NSMutableArray* alarms_;
}
- (id)initWithReminder:(const Reminder&)reminder world:(MemoryStore&)world;
- (Reminder)reminder;
- (void)setIdentifier:(NSString*)identifier;
@end

namespace {

NSDateComponents* componentsFrom(const std::optional<DueComponents>& due) {
  if (!due) return nil;
  NSDateComponents* c = [[[NSDateComponents alloc] init] autorelease];
  if (due->year) [c setYear:*due->year];
  if (due->month) [c setMonth:*due->month];
  if (due->day) [c setDay:*due->day];
  if (due->hour) [c setHour:*due->hour];
  if (due->minute) [c setMinute:*due->minute];
  if (due->timeZone) [c setTimeZone:[NSTimeZone timeZoneWithName:text(*due->timeZone)]];
  return c;
}

std::optional<long long> field(NSInteger value) {
  if (value == NSDateComponentUndefined) return std::nullopt;
  return value;
}

std::optional<DueComponents> dueFrom(NSDateComponents* c) {
  if (c == nil) return std::nullopt;
  DueComponents due{field([c year]), field([c month]), field([c day]), field([c hour]),
                    field([c minute]), std::nullopt};
  if ([c timeZone] != nil) due.timeZone = stdText([[c timeZone] name]);
  return due;
}

}  // namespace

@implementation EKReminder
+ (EKReminder*)reminderWithEventStore:(EKEventStore*)eventStore {
  return [[[FakeReminder alloc] initWithReminder:Reminder{} world:current->world()] autorelease];
}
@end

@implementation FakeReminder
- (id)initWithReminder:(const Reminder&)r world:(MemoryStore&)world {
  if ((self = [super init])) {
    identifier_ = [text(r.identifier) copy];
    title_ = [text(r.title) copy];
    if (!r.calendarIdentifier.empty()) calendar_ = [calendarNamed(world, r.calendarIdentifier) retain];
    completed_ = r.completed;
    completionDate_ = [date(r.completionDate) retain];
    due_ = [componentsFrom(r.due) retain];
    alarms_ = [[NSMutableArray alloc] init];
    for (const Alarm& a : r.alarms) {
      [alarms_ addObject:a.absoluteDate ? [EKAlarm alarmWithAbsoluteDate:date(a.absoluteDate)]
                                        : [EKAlarm alarmWithRelativeOffset:a.relativeOffset.value_or(0)]];
    }
  }
  return self;
}
- (void)dealloc {
  [identifier_ release];
  [title_ release];
  [calendar_ release];
  [completionDate_ release];
  [due_ release];
  [alarms_ release];
  [super dealloc];
}
- (Reminder)reminder {
  Reminder r;
  r.identifier = stdText(identifier_);
  r.title = optionalText(title_);
  r.calendarIdentifier = stdText(calendar_.calendarIdentifier);
  r.completed = completed_;
  r.completionDate = moment(completionDate_);
  r.due = dueFrom(due_);
  for (EKAlarm* a in alarms_) {
    Alarm alarm;
    alarm.absoluteDate = moment(a.absoluteDate);
    if (!alarm.absoluteDate) alarm.relativeOffset = std::llround(a.relativeOffset);
    r.alarms.push_back(alarm);
  }
  return r;
}
- (void)setIdentifier:(NSString*)identifier {
  [identifier_ release];
  identifier_ = [identifier copy];
}
- (NSString*)calendarItemIdentifier {
  return [identifier_ length] > 0 ? identifier_ : nil;
}
- (NSString*)title {
  return title_;
}
- (void)setTitle:(NSString*)title {
  [title_ release];
  title_ = [title copy];
}
- (EKCalendar*)calendar {
  return calendar_;
}
- (void)setCalendar:(EKCalendar*)calendar {
  [calendar retain];
  [calendar_ release];
  calendar_ = calendar;
}
- (BOOL)isCompleted {
  return completed_;
}
// As documented: marking a reminder done stamps the completion date, undoing it clears it.
- (void)setCompleted:(BOOL)completed {
  completed_ = completed;
  [completionDate_ release];
  completionDate_ = completed ? [[NSDate date] retain] : nil;
}
- (NSDate*)completionDate {
  return completionDate_;
}
- (NSDateComponents*)dueDateComponents {
  return due_;
}
// As EventKit's header says: due components in any calendar but the Gregorian one raise.
- (void)setDueDateComponents:(NSDateComponents*)components {
  if (components != nil &&
      ![[[components calendar] calendarIdentifier] isEqualToString:NSCalendarIdentifierGregorian]) {
    [NSException raise:NSInvalidArgumentException
                format:@"due date components need the Gregorian calendar"];
  }
  [due_ release];
  due_ = [components copy];
}
- (NSArray*)alarms {
  return [alarms_ count] > 0 ? [[alarms_ copy] autorelease] : nil;
}
- (void)addAlarm:(EKAlarm*)alarm {
  [alarms_ addObject:alarm];
}
- (void)removeAlarm:(EKAlarm*)alarm {
  [alarms_ removeObjectIdenticalTo:alarm];
}
- (NSString*)location {
  return nil;
}
- (NSURL*)URL {
  return nil;
}
@end

// ---------------------------------------------------------------- events

// The platform's NSURL gives back the text it was made from; GNUstep's rewrites the scheme
// ("HTTPS" becomes "Https"). Links come out as the platform gives them.
@interface FakeURL : NSURL {
  NSString* text_;
}
@end

@implementation FakeURL
- (id)initWithString:(NSString*)text {
  if ((self = [super initWithString:text])) text_ = [text copy];
  return self;
}
- (void)dealloc {
  [text_ release];
  [super dealloc];
}
- (NSString*)absoluteString {
  return text_;
}
@end

@interface FakeEvent : EKEvent {
  NSString* eventIdentifier_;
  NSString* itemIdentifier_;
  NSString* title_;
  EKCalendar* calendar_;
  NSDate* start_;
  NSDate* end_;
  BOOL allDay_;
  NSString* location_;
  NSURL* url_;
}
- (id)initWithEvent:(const Event&)event;
@end

@implementation FakeEvent
- (id)initWithEvent:(const Event&)e {
  if ((self = [super init])) {
    eventIdentifier_ = [text(e.eventIdentifier) copy];
    itemIdentifier_ = [text(e.calendarItemIdentifier) copy];
    title_ = [text(e.title) copy];
    if (e.calendarIdentifier) calendar_ = [calendarNamed(current->world(), *e.calendarIdentifier) retain];
    start_ = [date(e.start) retain];
    end_ = [date(e.end) retain];
    allDay_ = e.allDay;
    location_ = [text(e.location) copy];
    if (e.url) url_ = [[FakeURL alloc] initWithString:text(*e.url)];
  }
  return self;
}
- (void)dealloc {
  [eventIdentifier_ release];
  [itemIdentifier_ release];
  [title_ release];
  [calendar_ release];
  [start_ release];
  [end_ release];
  [location_ release];
  [url_ release];
  [super dealloc];
}
- (NSString*)eventIdentifier {
  return eventIdentifier_;
}
- (NSString*)calendarItemIdentifier {
  return itemIdentifier_;
}
- (NSString*)title {
  return title_;
}
- (EKCalendar*)calendar {
  return calendar_;
}
- (NSDate*)startDate {
  return start_;
}
- (NSDate*)endDate {
  return end_;
}
- (BOOL)isAllDay {
  return allDay_;
}
- (NSString*)location {
  return location_;
}
- (NSURL*)URL {
  return url_;
}
@end

// ---------------------------------------------------------------- searches

@interface FakeSearch : NSPredicate {
 @public
  BOOL completed;
  NSDate* start;
  NSDate* end;
  NSArray* calendars;
}
@end

@implementation FakeSearch
- (void)dealloc {
  [start release];
  [end release];
  [calendars release];
  [super dealloc];
}
@end

namespace {

FakeSearch* search(BOOL completed, NSDate* start, NSDate* end, NSArray* calendars) {
  FakeSearch* s = [[[FakeSearch alloc] init] autorelease];
  s->completed = completed;
  s->start = [start retain];
  s->end = [end retain];
  s->calendars = [calendars retain];
  return s;
}

// A copied block that is released once the last copy of this holder goes, whether or not
// the world ever called back.
template <typename BlockType>
std::shared_ptr<void> keep(BlockType block) {
  return std::shared_ptr<void>((void*)Block_copy(block), [](void* copied) { Block_release(copied); });
}

}  // namespace

// ---------------------------------------------------------------- the store

@interface FakeEventStore : EKEventStore
@end

@implementation EKEventStore
+ (id)allocWithZone:(NSZone*)zone {
  if (self == [EKEventStore class]) return [FakeEventStore allocWithZone:zone];
  return [super allocWithZone:zone];
}
+ (EKAuthorizationStatus)authorizationStatusForEntityType:(EKEntityType)entityType {
  if (current == nullptr) return EKAuthorizationStatusNotDetermined;
  return static_cast<EKAuthorizationStatus>(current->world().authorizationStatus(kindOf(entityType)));
}
@end

@implementation FakeEventStore
- (void)requestFor:(EntityType)type completion:(EKEventStoreRequestAccessCompletionHandler)completion {
  std::shared_ptr<void> kept = keep(completion);
  halvik::testing::FakeEventKit* fake = current;
  current->world().requestAccess(type, [fake, kept] {
    auto reply = [kept] {
      @autoreleasepool {
        ((EKEventStoreRequestAccessCompletionHandler)kept.get())(YES, nil);
      }
    };
    if (fake->accessReply == halvik::testing::FakeEventKit::AccessReply::atOnce) reply();
    else fake->replyLater(reply);
  });
}
- (void)requestFullAccessToEventsWithCompletion:(EKEventStoreRequestAccessCompletionHandler)completion {
  [self requestFor:EntityType::event completion:completion];
}
- (void)requestFullAccessToRemindersWithCompletion:(EKEventStoreRequestAccessCompletionHandler)completion {
  [self requestFor:EntityType::reminder completion:completion];
}
- (void)requestAccessToEntityType:(EKEntityType)type
                       completion:(EKEventStoreRequestAccessCompletionHandler)completion {
  [self requestFor:kindOf(type) completion:completion];
}
- (NSArray*)calendarsForEntityType:(EKEntityType)type {
  return calendarsFrom(current->world().calendars(kindOf(type)));
}
- (EKCalendar*)defaultCalendarForNewReminders {
  std::optional<Calendar> found = current->world().defaultCalendarForNewReminders();
  return found ? [[[FakeCalendar alloc] initWithCalendar:*found] autorelease] : nil;
}
- (EKCalendar*)calendarWithIdentifier:(NSString*)identifier {
  std::optional<Calendar> found = current->world().calendarWithIdentifier(stdText(identifier));
  return found ? [[[FakeCalendar alloc] initWithCalendar:*found] autorelease] : nil;
}
- (EKCalendarItem*)calendarItemWithIdentifier:(NSString*)identifier {
  auto found = current->world().calendarItemWithIdentifier(stdText(identifier));
  if (!found) return nil;
  if (auto* r = std::get_if<Reminder>(&*found)) {
    return [[[FakeReminder alloc] initWithReminder:*r world:current->world()] autorelease];
  }
  return [[[FakeEvent alloc] initWithEvent:std::get<Event>(*found)] autorelease];
}
- (NSPredicate*)predicateForEventsWithStartDate:(NSDate*)startDate
                                        endDate:(NSDate*)endDate
                                      calendars:(NSArray*)calendars {
  return search(NO, startDate, endDate, calendars);
}
- (NSArray*)eventsMatchingPredicate:(NSPredicate*)predicate {
  FakeSearch* s = (FakeSearch*)predicate;
  NSMutableArray* found = [NSMutableArray array];
  for (const Event& e : current->world().events(*moment(s->start), *moment(s->end), choiceFrom(s->calendars))) {
    [found addObject:[[[FakeEvent alloc] initWithEvent:e] autorelease]];
  }
  return found;
}
- (NSPredicate*)predicateForIncompleteRemindersWithDueDateStarting:(NSDate*)startDate
                                                            ending:(NSDate*)endDate
                                                         calendars:(NSArray*)calendars {
  // The world has no due-date bounds to search by; the bridge never sets them.
  return search(NO, startDate, endDate, calendars);
}
- (NSPredicate*)predicateForCompletedRemindersWithCompletionDateStarting:(NSDate*)startDate
                                                                  ending:(NSDate*)endDate
                                                               calendars:(NSArray*)calendars {
  return search(YES, startDate, endDate, calendars);
}
- (id)fetchRemindersMatchingPredicate:(NSPredicate*)predicate
                           completion:(void (^)(NSArray<EKReminder*>* reminders))completion {
  using Found = void (^)(NSArray<EKReminder*>*);
  FakeSearch* s = (FakeSearch*)predicate;
  std::shared_ptr<void> kept = keep(completion);
  // A reply may come after this fake is gone, from a thread of the world's, which outlives it.
  MemoryStore* world = &current->world();
  auto deliver = [world, kept](std::optional<std::vector<Reminder>> reminders) {
    @autoreleasepool {
      NSMutableArray* made = nil;
      if (reminders) {
        made = [NSMutableArray array];
        for (const Reminder& r : *reminders) {
          [made addObject:[[[FakeReminder alloc] initWithReminder:r world:*world] autorelease]];
        }
      }
      ((Found)kept.get())(made);
    }
  };
  if (s->completed) {
    current->world().fetchCompletedReminders(*moment(s->start), choiceFrom(s->calendars), deliver);
  } else {
    current->world().fetchIncompleteReminders(choiceFrom(s->calendars), deliver);
  }
  return s;
}
- (BOOL)saveReminder:(EKReminder*)reminder commit:(BOOL)commit error:(NSError**)error {
  FakeReminder* fake = (FakeReminder*)reminder;
  Reminder saved = [fake reminder];
  if (!commit || !current->world().saveReminder(saved)) {
    if (error != nullptr) *error = [NSError errorWithDomain:@"EKErrorDomain" code:1 userInfo:nil];
    return NO;
  }
  [fake setIdentifier:text(saved.identifier)];
  return YES;
}
@end

// ---------------------------------------------------------------- the C++ face

namespace halvik::testing {

FakeEventKit::FakeEventKit(store::MemoryStore& world) : world_(world), previous_(current) {
  current = this;
}

FakeEventKit::~FakeEventKit() {
  for (std::thread& t : replies_) t.join();
  current = previous_;
}

void FakeEventKit::replyLater(std::function<void()> reply) {
  std::lock_guard lock(mutex_);
  replies_.emplace_back(std::move(reply));
}

}  // namespace halvik::testing
