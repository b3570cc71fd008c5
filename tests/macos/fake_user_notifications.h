// SPDX-License-Identifier: MIT
#pragma once

#include "alerts/notification_center.h"

namespace halvik::testing {

// The fake UNUserNotificationCenter is a front for a notification service in the poster's own
// terms: what the adapters hand it reaches `service` as plain requests and options, the
// service's answers come back through the completions, on a thread of their own as the
// platform's do, and the service's delegate calls reach the centre's delegate as
// UserNotifications objects. A notification the service accepts is presented at once, so the
// centre asks its delegate how. The fake flags, as a test failure, anything the poster must
// never send (a trigger, a sound other than the default, user information that is not text)
// and a presentation that leaves the notification out of Notification Center. Without a
// service, nothing is ever answered.
void serveNotificationsWith(alerts::NotificationCenter* service);

}  // namespace halvik::testing
