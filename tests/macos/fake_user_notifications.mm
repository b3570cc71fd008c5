// SPDX-License-Identifier: MIT
// UserNotifications for tests, behind the stand-in header, run with manual reference counting.
#import <UserNotifications/UserNotifications.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_user_notifications.h"
#include "held_block.h"
#include "platform_thread.h"

using halvik::alerts::NotificationCenterDelegate;
using halvik::alerts::NotificationRequest;
using halvik::alerts::NotificationResponse;

namespace {

halvik::alerts::NotificationCenter* service = nullptr;

std::string text(NSString* string) { return string ? [string UTF8String] : ""; }
NSString* nsText(const std::string& text) { return [NSString stringWithUTF8String:text.c_str()]; }

NSError* refusal() {
  return [NSError errorWithDomain:@"UNErrorDomain" code:1 userInfo:nil];
}

}  // namespace

// What only the fakes can do: make the objects that the platform alone makes.
@interface UNNotification (Fake)
- (instancetype)initWithRequest:(UNNotificationRequest*)request;
@end

@interface UNNotificationResponse (Fake)
- (instancetype)initWithNotification:(UNNotification*)notification
                    actionIdentifier:(NSString*)actionIdentifier;
@end

@implementation UNNotificationSound
+ (UNNotificationSound*)defaultSound {
  static UNNotificationSound* sound = [[UNNotificationSound alloc] init];
  return sound;
}
- (id)copyWithZone:(NSZone*)zone {
  return [self retain];
}
@end

@implementation UNNotificationContent
@synthesize title = _title, subtitle = _subtitle, body = _body, sound = _sound,
            userInfo = _userInfo;
- (instancetype)init {
  if ((self = [super init])) {
    _title = @"";
    _subtitle = @"";
    _body = @"";
    _userInfo = [[NSDictionary alloc] init];
  }
  return self;
}
- (void)dealloc {
  [_title release];
  [_subtitle release];
  [_body release];
  [_sound release];
  [_userInfo release];
  [super dealloc];
}
- (id)copyContentOfClass:(Class)kind {
  UNNotificationContent* copy = [[kind alloc] init];
  [copy->_userInfo release];
  copy->_title = [_title copy];
  copy->_subtitle = [_subtitle copy];
  copy->_body = [_body copy];
  copy->_sound = [_sound copy];
  copy->_userInfo = [_userInfo copy];
  return copy;
}
- (id)copyWithZone:(NSZone*)zone {
  return [self copyContentOfClass:[UNNotificationContent class]];
}
- (id)mutableCopyWithZone:(NSZone*)zone {
  return [self copyContentOfClass:[UNMutableNotificationContent class]];
}
@end

@implementation UNMutableNotificationContent
@dynamic title, subtitle, body, sound, userInfo;
- (void)setTitle:(NSString*)title {
  NSString* copy = [title copy];
  [_title release];
  _title = copy;
}
- (void)setSubtitle:(NSString*)subtitle {
  NSString* copy = [subtitle copy];
  [_subtitle release];
  _subtitle = copy;
}
- (void)setBody:(NSString*)body {
  NSString* copy = [body copy];
  [_body release];
  _body = copy;
}
- (void)setSound:(UNNotificationSound*)sound {
  UNNotificationSound* copy = [sound copy];
  [_sound release];
  _sound = copy;
}
- (void)setUserInfo:(NSDictionary*)userInfo {
  NSDictionary* copy = [userInfo copy];
  [_userInfo release];
  _userInfo = copy;
}
@end

@implementation UNNotificationTrigger
- (id)copyWithZone:(NSZone*)zone {
  return [self retain];
}
@end

@implementation UNNotificationRequest
@synthesize identifier = _identifier, content = _content, trigger = _trigger;
+ (instancetype)requestWithIdentifier:(NSString*)identifier
                              content:(UNNotificationContent*)content
                              trigger:(UNNotificationTrigger*)trigger {
  UNNotificationRequest* request = [[[self alloc] init] autorelease];
  request->_identifier = [identifier copy];
  request->_content = [content copy];
  request->_trigger = [trigger copy];
  return request;
}
- (void)dealloc {
  [_identifier release];
  [_content release];
  [_trigger release];
  [super dealloc];
}
- (id)copyWithZone:(NSZone*)zone {
  return [self retain];
}
@end

@implementation UNNotification
@synthesize request = _request;
- (instancetype)initWithRequest:(UNNotificationRequest*)request {
  if ((self = [super init])) _request = [request retain];
  return self;
}
- (void)dealloc {
  [_request release];
  [super dealloc];
}
- (id)copyWithZone:(NSZone*)zone {
  return [self retain];
}
@end

@implementation UNNotificationResponse
@synthesize notification = _notification, actionIdentifier = _actionIdentifier;
- (instancetype)initWithNotification:(UNNotification*)notification
                    actionIdentifier:(NSString*)actionIdentifier {
  if ((self = [super init])) {
    _notification = [notification retain];
    _actionIdentifier = [actionIdentifier copy];
  }
  return self;
}
- (void)dealloc {
  [_notification release];
  [_actionIdentifier release];
  [super dealloc];
}
- (id)copyWithZone:(NSZone*)zone {
  return [self retain];
}
@end

namespace {

// The user information as the service's plain requests hold it: text only. Anything else is
// flagged and marked, so that the test that reads it fails too.
std::map<std::string, std::string> plainUserInfo(NSDictionary* userInfo) {
  std::map<std::string, std::string> entries;
  for (id key in userInfo) {
    const id value = [userInfo objectForKey:key];
    const bool textual = [key isKindOfClass:[NSString class]] && [value isKindOfClass:[NSString class]];
    if (!textual) ADD_FAILURE() << "user information that is not text: " << text([value description]);
    entries[text([key description])] = textual ? text(value) : "(not text)";
  }
  return entries;
}

NotificationRequest plainRequest(UNNotificationRequest* request) {
  UNNotificationContent* content = request.content;
  if (request.trigger != nil) ADD_FAILURE() << "a notification is delivered at once, never on a trigger";
  const bool defaultSound = content.sound == [UNNotificationSound defaultSound];
  if (content.sound != nil && !defaultSound) ADD_FAILURE() << "a sound other than the default";
  return {text(request.identifier),
          {text(content.title), text(content.subtitle), text(content.body), defaultSound,
           plainUserInfo(content.userInfo)}};
}

id objectFromJson(const nlohmann::json& value) {
  if (value.is_string()) return nsText(value.get<std::string>());
  if (value.is_boolean()) return [NSNumber numberWithBool:value.get<bool>()];
  if (value.is_number_integer()) return [NSNumber numberWithLongLong:value.get<long long>()];
  if (value.is_number()) return [NSNumber numberWithDouble:value.get<double>()];
  return [NSNull null];
}

// The user information of a delivered notification; a response without a dictionary has none.
NSDictionary* userInfoFromJson(const nlohmann::json& userInfo) {
  if (!userInfo.is_object()) return nil;
  NSMutableDictionary* made = [NSMutableDictionary dictionary];
  for (const auto& [key, value] : userInfo.items()) {
    [made setObject:objectFromJson(value) forKey:nsText(key)];
  }
  return made;
}

UNNotification* deliveredNotification(NSDictionary* userInfo) {
  UNMutableNotificationContent* content = [[[UNMutableNotificationContent alloc] init] autorelease];
  content.userInfo = userInfo;
  UNNotificationRequest* request = [UNNotificationRequest requestWithIdentifier:@"delivered"
                                                                        content:content
                                                                        trigger:nil];
  return [[[UNNotification alloc] initWithRequest:request] autorelease];
}

// The service's delegate calls, made as the platform makes them to the centre's delegate.
class DelegateFront : public NotificationCenterDelegate {
 public:
  DelegateFront(UNUserNotificationCenter* center, id<UNUserNotificationCenterDelegate> delegate)
      : center_(center), delegate_(delegate) {}

  unsigned willPresentNotification() override {
    __block unsigned answer = 0;  // stays 0 when the delegate never answers
    @autoreleasepool {
      [delegate_ userNotificationCenter:center_
                willPresentNotification:deliveredNotification(@{})
                  withCompletionHandler:^(UNNotificationPresentationOptions options) {
                    answer = static_cast<unsigned>(options);
                  }];
    }
    return answer;
  }

  // The completion is held only for the call, as the platform may: a delegate that wants it
  // later must keep it itself.
  void didReceiveResponse(const NotificationResponse& response,
                          std::function<void()> completion) override {
    @autoreleasepool {
      UNNotificationResponse* made = [[[UNNotificationResponse alloc]
          initWithNotification:deliveredNotification(userInfoFromJson(response.userInfo))
              actionIdentifier:nsText(response.actionIdentifier)] autorelease];
      const halvik::testing::HeldBlock<void (^)(void)> held(^{
        completion();
      });
      [delegate_ userNotificationCenter:center_
          didReceiveNotificationResponse:made
                   withCompletionHandler:held.get()];
    }
  }

 private:
  UNUserNotificationCenter* center_;
  id<UNUserNotificationCenterDelegate> delegate_;
};

// A notification that arrives while its application runs: the centre asks the delegate how to
// present it. The poster's must stay in Notification Center, to be clicked after it has ended.
void expectKeptInNotificationCenter(UNUserNotificationCenter* center, UNNotificationRequest* request) {
  id<UNUserNotificationCenterDelegate> delegate = center.delegate;
  const SEL willPresent = @selector(userNotificationCenter:willPresentNotification:withCompletionHandler:);
  if (![delegate respondsToSelector:willPresent]) {
    ADD_FAILURE() << "nobody is asked how to present a notification while the poster runs";
    return;
  }
  __block UNNotificationPresentationOptions chosen = 0;
  [delegate userNotificationCenter:center
           willPresentNotification:[[[UNNotification alloc] initWithRequest:request] autorelease]
             withCompletionHandler:^(UNNotificationPresentationOptions options) {
               chosen = options;
             }];
  if ((chosen & UNNotificationPresentationOptionList) == 0) {
    ADD_FAILURE() << "a notification shown while the poster runs is left out of Notification Center";
  }
}

std::shared_ptr<void> retained(id object) {
  return std::shared_ptr<void>((void*)[object retain], [](void* held) { [(id)held release]; });
}

// Every front made stays, so a service that still points at an older one never dangles.
std::vector<std::unique_ptr<DelegateFront>>& fronts() {
  static std::vector<std::unique_ptr<DelegateFront>> made;
  return made;
}

}  // namespace

@implementation UNUserNotificationCenter

+ (UNUserNotificationCenter*)currentNotificationCenter {
  static UNUserNotificationCenter* center = [[UNUserNotificationCenter alloc] init];
  return center;
}

- (id<UNUserNotificationCenterDelegate>)delegate {
  return _delegate;
}

- (void)setDelegate:(id<UNUserNotificationCenterDelegate>)delegate {
  _delegate = delegate;
  if (service == nullptr || delegate == nil) return;
  fronts().push_back(std::make_unique<DelegateFront>(self, delegate));
  service->setDelegate(*fronts().back());
}

- (void)requestAuthorizationWithOptions:(UNAuthorizationOptions)options
                      completionHandler:(void (^)(BOOL, NSError*))completionHandler {
  if (service == nullptr) return;
  const halvik::testing::HeldBlock<void (^)(BOOL, NSError*)> held(completionHandler);
  service->requestAuthorization(static_cast<unsigned>(options), [held](bool granted) {
    halvik::testing::onPlatformThread([&held, granted] { held.get()(granted ? YES : NO, nil); });
  });
}

- (void)addNotificationRequest:(UNNotificationRequest*)request
         withCompletionHandler:(void (^)(NSError*))completionHandler {
  if (service == nullptr) return;
  const halvik::testing::HeldBlock<void (^)(NSError*)> held(completionHandler);
  service->add(plainRequest(request), [self, held, kept = retained(request)](bool failed) {
    if (!failed) expectKeptInNotificationCenter(self, (UNNotificationRequest*)kept.get());
    if (!held.get()) return;
    halvik::testing::onPlatformThread([&held, failed] { held.get()(failed ? refusal() : nil); });
  });
}

@end

namespace halvik::testing {

void serveNotificationsWith(alerts::NotificationCenter* newService) {
  service = newService;
  [UNUserNotificationCenter currentNotificationCenter].delegate = nil;
}

}  // namespace halvik::testing
