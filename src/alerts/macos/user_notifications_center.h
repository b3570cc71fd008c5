// SPDX-License-Identifier: MIT
#pragma once

#import <Foundation/Foundation.h>

#include "alerts/notification_center.h"

@class HalvikNotificationCenterDelegate;

namespace halvik::alerts {

// The notification centre over UserNotifications' current centre. Completions are passed on
// from whatever queue the centre calls them on; delegate callbacks reach the poster as the
// centre makes them.
class UserNotificationsCenter : public NotificationCenter {
 public:
  UserNotificationsCenter() = default;
  ~UserNotificationsCenter() override;

  void setDelegate(NotificationCenterDelegate& delegate) override;
  void requestAuthorization(unsigned options, std::function<void(bool granted)> done) override;
  void add(const NotificationRequest& request, std::function<void(bool failed)> done) override;

 private:
  // The centre holds its delegate weakly; this keeps it alive.
  HalvikNotificationCenterDelegate* delegate_ = nil;
};

}  // namespace halvik::alerts
