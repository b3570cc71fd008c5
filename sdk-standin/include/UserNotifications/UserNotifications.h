// SPDX-License-Identifier: MIT
// Stands in for the platform SDK's UserNotifications framework on builds that are not for
// Apple platforms, so that the poster's adapters compile and are tested there against test
// doubles. It is never used on a Mac. Written from the public UserNotifications documentation:
// the class names, selectors, option values and block types are the documented ones, and only
// what our adapters call is declared. The instance variables are not part of the framework's
// interface: the Objective-C runtime of those builds wants a class's storage declared here.
#pragma once

#import <Foundation/Foundation.h>
#include <os/availability.h>

NS_ASSUME_NONNULL_BEGIN

typedef NS_OPTIONS(NSUInteger, UNAuthorizationOptions) {
  UNAuthorizationOptionBadge = (1 << 0),
  UNAuthorizationOptionSound = (1 << 1),
  UNAuthorizationOptionAlert = (1 << 2),
  UNAuthorizationOptionCarPlay = (1 << 3),
  UNAuthorizationOptionCriticalAlert = (1 << 4),
  UNAuthorizationOptionProvidesAppNotificationSettings = (1 << 5),
  UNAuthorizationOptionProvisional = (1 << 6),
} API_AVAILABLE(macos(10.14));

typedef NS_OPTIONS(NSUInteger, UNNotificationPresentationOptions) {
  UNNotificationPresentationOptionBadge = (1 << 0),
  UNNotificationPresentationOptionSound = (1 << 1),
  UNNotificationPresentationOptionAlert API_DEPRECATED("List and banner", macos(10.14, 11.0)) = (1 << 2),
  UNNotificationPresentationOptionList API_AVAILABLE(macos(11.0)) = (1 << 3),
  UNNotificationPresentationOptionBanner API_AVAILABLE(macos(11.0)) = (1 << 4),
} API_AVAILABLE(macos(10.14));

API_AVAILABLE(macos(10.14))
@interface UNNotificationSound : NSObject <NSCopying>
@property(class, nonatomic, copy, readonly) UNNotificationSound* defaultSound;
@end

API_AVAILABLE(macos(10.14))
@interface UNNotificationContent : NSObject <NSCopying, NSMutableCopying> {
 @protected
  NSString* _title;
  NSString* _subtitle;
  NSString* _body;
  UNNotificationSound* _sound;
  NSDictionary* _userInfo;
}
@property(nonatomic, readonly, copy) NSString* title;
@property(nonatomic, readonly, copy) NSString* subtitle;
@property(nonatomic, readonly, copy) NSString* body;
@property(nonatomic, readonly, copy, nullable) UNNotificationSound* sound;
@property(nonatomic, readonly, copy) NSDictionary* userInfo;
@end

API_AVAILABLE(macos(10.14))
@interface UNMutableNotificationContent : UNNotificationContent
@property(nonatomic, copy) NSString* title;
@property(nonatomic, copy) NSString* subtitle;
@property(nonatomic, copy) NSString* body;
@property(nonatomic, copy, nullable) UNNotificationSound* sound;
@property(nonatomic, copy) NSDictionary* userInfo;
@end

API_AVAILABLE(macos(10.14))
@interface UNNotificationTrigger : NSObject <NSCopying>
@end

API_AVAILABLE(macos(10.14))
@interface UNNotificationRequest : NSObject <NSCopying> {
 @private
  NSString* _identifier;
  UNNotificationContent* _content;
  UNNotificationTrigger* _trigger;
}
@property(nonatomic, readonly, copy) NSString* identifier;
@property(nonatomic, readonly, copy) UNNotificationContent* content;
@property(nonatomic, readonly, copy, nullable) UNNotificationTrigger* trigger;
+ (instancetype)requestWithIdentifier:(NSString*)identifier
                              content:(UNNotificationContent*)content
                              trigger:(nullable UNNotificationTrigger*)trigger;
@end

API_AVAILABLE(macos(10.14))
@interface UNNotification : NSObject <NSCopying> {
 @protected
  UNNotificationRequest* _request;
}
@property(nonatomic, readonly, copy) UNNotificationRequest* request;
@end

API_AVAILABLE(macos(10.14))
@interface UNNotificationResponse : NSObject <NSCopying> {
 @protected
  UNNotification* _notification;
  NSString* _actionIdentifier;
}
@property(nonatomic, readonly, copy) UNNotification* notification;
@property(nonatomic, readonly, copy) NSString* actionIdentifier;
@end

@class UNUserNotificationCenter;

API_AVAILABLE(macos(10.14))
@protocol UNUserNotificationCenterDelegate <NSObject>
@optional
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions options))completionHandler;
- (void)userNotificationCenter:(UNUserNotificationCenter*)center
    didReceiveNotificationResponse:(UNNotificationResponse*)response
             withCompletionHandler:(void (^)(void))completionHandler;
@end

API_AVAILABLE(macos(10.14))
@interface UNUserNotificationCenter : NSObject {
 @protected
  id<UNUserNotificationCenterDelegate> _delegate;
}
// Weak on the platform; this runtime has no weak references, and the adapters keep their
// delegate alive themselves either way.
#if __has_feature(objc_arc_weak)
@property(nonatomic, nullable, weak) id<UNUserNotificationCenterDelegate> delegate;
#else
@property(nonatomic, nullable, assign) id<UNUserNotificationCenterDelegate> delegate;
#endif
+ (UNUserNotificationCenter*)currentNotificationCenter;
- (void)requestAuthorizationWithOptions:(UNAuthorizationOptions)options
                      completionHandler:(void (^)(BOOL granted, NSError* _Nullable error))completionHandler;
- (void)addNotificationRequest:(UNNotificationRequest*)request
         withCompletionHandler:(nullable void (^)(NSError* _Nullable error))completionHandler;
@end

NS_ASSUME_NONNULL_END
