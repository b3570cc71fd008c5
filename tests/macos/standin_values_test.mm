// SPDX-License-Identifier: MIT
// The raw values of the stand-in declarations against the numbers the platform documents, and
// the portable code's own numbers against the platform's. A wrong number here compiles and
// passes every test over the fakes, which share it, and misbehaves only on a Mac.
#import <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>
#import <EventKit/EventKit.h>
#import <UserNotifications/UserNotifications.h>

#include <gtest/gtest.h>

#include "alerts/notification_center.h"
#include "bridge/store_types.h"

namespace {

struct RawValue {
  const char* name;
  long long declared;
  long long documented;
};

void expectDocumented(std::initializer_list<RawValue> table) {
  for (const RawValue& row : table) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.declared, row.documented);
  }
}

TEST(StandInDeclarations, EventKitValues) {
  expectDocumented({
      {"EKEntityTypeEvent", EKEntityTypeEvent, 0},
      {"EKEntityTypeReminder", EKEntityTypeReminder, 1},
      {"EKEntityMaskEvent", EKEntityMaskEvent, 1},
      {"EKEntityMaskReminder", EKEntityMaskReminder, 2},
      {"EKAuthorizationStatusNotDetermined", EKAuthorizationStatusNotDetermined, 0},
      {"EKAuthorizationStatusRestricted", EKAuthorizationStatusRestricted, 1},
      {"EKAuthorizationStatusDenied", EKAuthorizationStatusDenied, 2},
      {"EKAuthorizationStatusFullAccess", EKAuthorizationStatusFullAccess, 3},
      {"EKAuthorizationStatusWriteOnly", EKAuthorizationStatusWriteOnly, 4},
      // The name before macOS 14 for the same value.
      {"EKAuthorizationStatusAuthorized", EKAuthorizationStatusAuthorized, 3},
  });
}

TEST(StandInDeclarations, UserNotificationsValues) {
  expectDocumented({
      {"UNAuthorizationOptionBadge", UNAuthorizationOptionBadge, 1},
      {"UNAuthorizationOptionSound", UNAuthorizationOptionSound, 2},
      {"UNAuthorizationOptionAlert", UNAuthorizationOptionAlert, 4},
      {"UNAuthorizationOptionCarPlay", UNAuthorizationOptionCarPlay, 8},
      {"UNAuthorizationOptionCriticalAlert", UNAuthorizationOptionCriticalAlert, 16},
      {"UNAuthorizationOptionProvidesAppNotificationSettings",
       UNAuthorizationOptionProvidesAppNotificationSettings, 32},
      {"UNAuthorizationOptionProvisional", UNAuthorizationOptionProvisional, 64},
      {"UNNotificationPresentationOptionBadge", UNNotificationPresentationOptionBadge, 1},
      {"UNNotificationPresentationOptionSound", UNNotificationPresentationOptionSound, 2},
      {"UNNotificationPresentationOptionList", UNNotificationPresentationOptionList, 8},
      {"UNNotificationPresentationOptionBanner", UNNotificationPresentationOptionBanner, 16},
  });
}

TEST(StandInDeclarations, AppKitAndCoreGraphicsValues) {
  expectDocumented({
      {"NSApplicationActivationPolicyRegular", NSApplicationActivationPolicyRegular, 0},
      {"NSApplicationActivationPolicyAccessory", NSApplicationActivationPolicyAccessory, 1},
      {"NSApplicationActivationPolicyProhibited", NSApplicationActivationPolicyProhibited, 2},
      {"kCGColorSpaceModelUnknown", kCGColorSpaceModelUnknown, -1},
      {"kCGColorSpaceModelMonochrome", kCGColorSpaceModelMonochrome, 0},
      {"kCGColorSpaceModelRGB", kCGColorSpaceModelRGB, 1},
      {"kCGColorSpaceModelCMYK", kCGColorSpaceModelCMYK, 2},
      {"kCGRenderingIntentDefault", kCGRenderingIntentDefault, 0},
  });
}

// The portable code speaks in numbers of its own that the adapters pass on, or the platform's
// numbers that it reads unchanged.
TEST(StandInDeclarations, PortableNumbersAreThePlatformsOwn) {
  using halvik::bridge::EntityType;
  expectDocumented({
      {"EntityType::event", static_cast<long long>(EntityType::event), EKEntityTypeEvent},
      {"EntityType::reminder", static_cast<long long>(EntityType::reminder), EKEntityTypeReminder},
      {"eventEntityMask", halvik::bridge::eventEntityMask, EKEntityMaskEvent},
      {"reminderEntityMask", halvik::bridge::reminderEntityMask, EKEntityMaskReminder},
      {"authorizationSound", halvik::alerts::authorizationSound, UNAuthorizationOptionSound},
      {"authorizationAlert", halvik::alerts::authorizationAlert, UNAuthorizationOptionAlert},
      {"presentationSound", halvik::alerts::presentationSound, UNNotificationPresentationOptionSound},
      {"presentationList", halvik::alerts::presentationList, UNNotificationPresentationOptionList},
      {"presentationBanner", halvik::alerts::presentationBanner, UNNotificationPresentationOptionBanner},
  });
}

}  // namespace
