// SPDX-License-Identifier: MIT
#include "alerts/macos/user_notifications_center.h"

#import <UserNotifications/UserNotifications.h>

#include "alerts/macos/foundation_text.h"
#include "alerts/macos/manual_counting.h"

using halvik::alerts::NotificationCenterDelegate;

// Answers the centre's delegate callbacks by asking the poster's own delegate.
@interface HalvikNotificationCenterDelegate : NSObject <UNUserNotificationCenterDelegate> {
  NotificationCenterDelegate* _notifier;
}
- (instancetype)initWithNotifier:(NotificationCenterDelegate*)notifier;
@end

namespace halvik::alerts {
namespace {

UNAuthorizationOptions authorizationOptions(unsigned options) {
  UNAuthorizationOptions chosen = 0;
  if (options & authorizationSound) chosen |= UNAuthorizationOptionSound;
  if (options & authorizationAlert) chosen |= UNAuthorizationOptionAlert;
  return chosen;
}

UNNotificationPresentationOptions presentationOptions(unsigned options) {
  UNNotificationPresentationOptions chosen = 0;
  if (options & presentationSound) chosen |= UNNotificationPresentationOptionSound;
  if (options & presentationList) chosen |= UNNotificationPresentationOptionList;
  if (options & presentationBanner) chosen |= UNNotificationPresentationOptionBanner;
  return chosen;
}

NSDictionary* userInfoFrom(const std::map<std::string, std::string>& entries) {
  NSMutableDictionary* userInfo = [NSMutableDictionary dictionaryWithCapacity:entries.size()];
  for (const auto& [key, value] : entries) [userInfo setObject:nsText(value) forKey:nsText(key)];
  return userInfo;
}

UNNotificationContent* contentFrom(const NotificationContent& content) {
  UNMutableNotificationContent* made = autoreleased([[UNMutableNotificationContent alloc] init]);
  made.title = nsText(content.title);
  made.subtitle = nsText(content.subtitle);
  made.body = nsText(content.body);
  if (content.defaultSound) made.sound = [UNNotificationSound defaultSound];
  made.userInfo = userInfoFrom(content.userInfo);
  return made;
}

// The user information as the centre gives it back, as JSON: text stays text, numbers
// (booleans among them) become numbers, anything else null.
nlohmann::json jsonFromUserInfo(NSDictionary* userInfo) {
  nlohmann::json entries = nlohmann::json::object();
  if (![userInfo isKindOfClass:[NSDictionary class]]) return entries;
  for (id key in userInfo) {
    if (![key isKindOfClass:[NSString class]]) continue;
    const id value = [userInfo objectForKey:key];
    nlohmann::json& entry = entries[text(key)];
    if ([value isKindOfClass:[NSString class]]) {
      entry = text(value);
    } else if ([value isKindOfClass:[NSNumber class]]) {
      entry = [value doubleValue];
    }
  }
  return entries;
}

}  // namespace

UserNotificationsCenter::~UserNotificationsCenter() { keep(delegate_, nil); }

void UserNotificationsCenter::setDelegate(NotificationCenterDelegate& delegate) {
  keep(delegate_, autoreleased([[HalvikNotificationCenterDelegate alloc] initWithNotifier:&delegate]));
  [UNUserNotificationCenter currentNotificationCenter].delegate = delegate_;
}

void UserNotificationsCenter::requestAuthorization(unsigned options,
                                                   std::function<void(bool granted)> done) {
  [[UNUserNotificationCenter currentNotificationCenter]
      requestAuthorizationWithOptions:authorizationOptions(options)
                    completionHandler:^(BOOL granted, NSError* _Nullable) {
                      done(granted);
                    }];
}

// No trigger: the centre delivers the notification at once.
void UserNotificationsCenter::add(const NotificationRequest& request,
                                  std::function<void(bool failed)> done) {
  UNNotificationRequest* made =
      [UNNotificationRequest requestWithIdentifier:nsText(request.identifier)
                                           content:contentFrom(request.content)
                                           trigger:nil];
  [[UNUserNotificationCenter currentNotificationCenter]
      addNotificationRequest:made
       withCompletionHandler:^(NSError* _Nullable error) {
         done(error != nil);
       }];
}

}  // namespace halvik::alerts

@implementation HalvikNotificationCenterDelegate

- (instancetype)initWithNotifier:(NotificationCenterDelegate*)notifier {
  if ((self = [super init])) _notifier = notifier;
  return self;
}

- (void)userNotificationCenter:(UNUserNotificationCenter*)center
       willPresentNotification:(UNNotification*)notification
         withCompletionHandler:(void (^)(UNNotificationPresentationOptions))completionHandler {
  completionHandler(halvik::alerts::presentationOptions(_notifier->willPresentNotification()));
}

- (void)userNotificationCenter:(UNUserNotificationCenter*)center
    didReceiveNotificationResponse:(UNNotificationResponse*)response
             withCompletionHandler:(void (^)(void))completionHandler {
  const halvik::alerts::NotificationResponse received{
      halvik::alerts::text(response.actionIdentifier),
      halvik::alerts::jsonFromUserInfo(response.notification.request.content.userInfo)};
  const halvik::alerts::KeptBlock<void (^)(void)> completion(completionHandler);
  _notifier->didReceiveResponse(received, [completion] { completion.get()(); });
}

@end
