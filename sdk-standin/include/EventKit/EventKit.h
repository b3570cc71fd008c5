// SPDX-License-Identifier: MIT
// Stand-in for the platform SDK's EventKit on non-Apple builds; never used on a Mac.
// Declarations only, written from the public documentation (class names, selectors, enum
// values, block types, availability), covering only what the bridge's store adapter calls.
// The tests' fakes implement them.
#pragma once

#import <Foundation/Foundation.h>
#include <CoreGraphics/CoreGraphics.h>

// The version is passed unquoted, as in 14.0, because the attribute's own grammar reads it. Clang
// ignores the attribute when building for a platform other than the one it names.
#define HALVIK_STANDIN_MACOS(since) __attribute__((availability(macos, introduced = since)))
#define HALVIK_STANDIN_MACOS_DEPRECATED(since, until) \
  __attribute__((availability(macos, introduced = since, deprecated = until)))

// From here to the closing macro, a plain object pointer without an annotation counts as nonnull,
// so whatever may be nil has to say so.
NS_ASSUME_NONNULL_BEGIN

typedef NS_ENUM(NSUInteger, EKEntityType) {
  // These values, 0 and 1, double as the shift counts of EKEntityMask below, so renumbering them
  // would move the mask's bits.
  EKEntityTypeEvent,
  EKEntityTypeReminder,
};

// One bit for each entity type: events give 1 << 0 = 1, reminders 1 << 1 = 2, and both together 3.
// Test a type with &, since == fails when both bits are set.
typedef NS_OPTIONS(NSUInteger, EKEntityMask) {
  EKEntityMaskEvent = (1 << EKEntityTypeEvent),
  EKEntityMaskReminder = (1 << EKEntityTypeReminder),
};

// Counting on from 0, restricted is 1, denied 2, full access 3 and write-only 4. The older
// authorized name is an alias of full access, also 3, so a switch cannot have a case for both.
typedef NS_ENUM(NSInteger, EKAuthorizationStatus) {
  EKAuthorizationStatusNotDetermined = 0,
  EKAuthorizationStatusRestricted,
  EKAuthorizationStatusDenied,
  EKAuthorizationStatusFullAccess HALVIK_STANDIN_MACOS(14.0),
  EKAuthorizationStatusWriteOnly HALVIK_STANDIN_MACOS(14.0),
  EKAuthorizationStatusAuthorized HALVIK_STANDIN_MACOS_DEPRECATED(10.9, 14.0) =
      EKAuthorizationStatusFullAccess,
};

// The error may be nil, so the outcome has to be read from granted.
typedef void (^EKEventStoreRequestAccessCompletionHandler)(BOOL granted, NSError* _Nullable error);

// Declared ahead because EKReminder's factory method names the store before its interface appears.
@class EKEventStore;

@interface EKObject : NSObject
@end

@interface EKSource : EKObject
@property(nonatomic, readonly) NSString* title;
@end

@interface EKCalendar : EKObject
@property(nonatomic, readonly) NSString* calendarIdentifier;
@property(nonatomic, copy) NSString* title;
@property(nonatomic, retain, nullable) EKSource* source;
// A C pointer rather than an Objective-C object, so ARC neither retains nor releases it for the
// caller.
@property(nonatomic, nullable) CGColorRef CGColor;
// A mask, not a single EKEntityType: compare it with EKEntityMask bits.
@property(nonatomic, readonly) EKEntityMask allowedEntityTypes;
@end

@interface EKAlarm : EKObject <NSCopying>
+ (EKAlarm*)alarmWithAbsoluteDate:(NSDate*)date;
+ (EKAlarm*)alarmWithRelativeOffset:(NSTimeInterval)offset;
// In seconds, as every NSTimeInterval: -900 is fifteen minutes before. Being a plain number it
// cannot be nil, so only absoluteDate can show by nil that it is absent.
@property(nonatomic) NSTimeInterval relativeOffset;
@property(nonatomic, copy, nullable) NSDate* absoluteDate;
@end

@interface EKCalendarItem : EKObject
@property(nonatomic, strong, null_unspecified) EKCalendar* calendar;
@property(nonatomic, readonly) NSString* calendarItemIdentifier;
@property(nonatomic, copy, null_unspecified) NSString* title;
@property(nonatomic, copy, nullable) NSString* location;
@property(nonatomic, copy, nullable) NSURL* URL;
// Can be nil as well as empty; count gives 0 for both, because a message to nil returns zero.
@property(nonatomic, copy, nullable) NSArray<EKAlarm*>* alarms;
- (void)addAlarm:(EKAlarm*)alarm;
- (void)removeAlarm:(EKAlarm*)alarm;
@end

@interface EKEvent : EKCalendarItem
@property(null_unspecified, nonatomic, readonly) NSString* eventIdentifier;
// The getter is renamed, so an implementation has to answer isAllDay, while the setter keeps the
// name setAllDay:.
@property(nonatomic, getter=isAllDay) BOOL allDay;
@property(null_unspecified, nonatomic, copy) NSDate* startDate;
@property(null_unspecified, nonatomic, copy) NSDate* endDate;
@end

@interface EKReminder : EKCalendarItem
+ (EKReminder*)reminderWithEventStore:(EKEventStore*)eventStore;
// Calendar components rather than an instant, so a due day can be held without an hour or a time
// zone.
@property(nonatomic, copy, nullable) NSDateComponents* dueDateComponents;
@property(nonatomic, getter=isCompleted) BOOL completed;
@property(nonatomic, copy, nullable) NSDate* completionDate;
@end

@interface EKEventStore : NSObject
+ (EKAuthorizationStatus)authorizationStatusForEntityType:(EKEntityType)entityType;
- (id)init;

- (void)requestFullAccessToEventsWithCompletion:(EKEventStoreRequestAccessCompletionHandler)completion
    HALVIK_STANDIN_MACOS(14.0);
- (void)requestFullAccessToRemindersWithCompletion:(EKEventStoreRequestAccessCompletionHandler)completion
    HALVIK_STANDIN_MACOS(14.0);
- (void)requestAccessToEntityType:(EKEntityType)entityType
                       completion:(EKEventStoreRequestAccessCompletionHandler)completion
    HALVIK_STANDIN_MACOS_DEPRECATED(10.9, 14.0);

- (NSArray<EKCalendar*>*)calendarsForEntityType:(EKEntityType)entityType;
- (nullable EKCalendar*)defaultCalendarForNewReminders;
- (nullable EKCalendar*)calendarWithIdentifier:(NSString*)identifier;
- (nullable EKCalendarItem*)calendarItemWithIdentifier:(NSString*)identifier;

- (NSPredicate*)predicateForEventsWithStartDate:(NSDate*)startDate
                                        endDate:(NSDate*)endDate
                                      calendars:(nullable NSArray<EKCalendar*>*)calendars;
- (NSArray<EKEvent*>*)eventsMatchingPredicate:(NSPredicate*)predicate;

- (NSPredicate*)predicateForIncompleteRemindersWithDueDateStarting:(nullable NSDate*)startDate
                                                            ending:(nullable NSDate*)endDate
                                                         calendars:(nullable NSArray<EKCalendar*>*)calendars;
- (NSPredicate*)predicateForCompletedRemindersWithCompletionDateStarting:(nullable NSDate*)startDate
                                                                  ending:(nullable NSDate*)endDate
                                                               calendars:(nullable NSArray<EKCalendar*>*)calendars;
- (id)fetchRemindersMatchingPredicate:(NSPredicate*)predicate
                           completion:(void (^)(NSArray<EKReminder*>* _Nullable reminders))completion;

- (BOOL)saveReminder:(EKReminder*)reminder commit:(BOOL)commit error:(NSError**)error;
// Event queries return their array directly, while reminders arrive through a completion block
// whose array may be nil. The reminder predicates accept nil for either bound; the event predicate
// wants both dates.
@end

NS_ASSUME_NONNULL_END
