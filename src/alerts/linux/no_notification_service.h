// SPDX-License-Identifier: MIT
#pragma once

#include "alerts/notification_center.h"

namespace halvik::alerts {

// A desktop without a notification service: nothing may be shown, and no click ever comes.
class NoNotificationService : public NotificationCenter {
 public:
  void setDelegate(NotificationCenterDelegate&) override {}
  void requestAuthorization(unsigned, std::function<void(bool)> done) override { done(false); }
  void add(const NotificationRequest&, std::function<void(bool)> done) override { done(true); }
};

}  // namespace halvik::alerts
