// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace halvik::alerts {

// Option bits, with the values the desktop's notification service has always used.
inline constexpr unsigned authorizationSound = 2;
inline constexpr unsigned authorizationAlert = 4;
inline constexpr unsigned presentationSound = 2;
inline constexpr unsigned presentationList = 8;
inline constexpr unsigned presentationBanner = 16;

struct NotificationContent {
  std::string title;
  std::string subtitle;
  std::string body;
  bool defaultSound = false;
  std::map<std::string, std::string> userInfo;
};

// Delivered at once: there is no trigger, category, badge or grouping.
struct NotificationRequest {
  std::string identifier;  // a fresh random UUID; a new notification replaces none
  NotificationContent content;
};

// A click on a notification, carrying back the user information it was posted with, as the
// service gives it: values are whatever JSON the service holds, not necessarily text.
struct NotificationResponse {
  std::string actionIdentifier;
  nlohmann::json userInfo = nlohmann::json::object();
};

// The callbacks the notification centre makes into the poster.
class NotificationCenterDelegate {
 public:
  virtual ~NotificationCenterDelegate() = default;
  // How to present a notification while the poster runs: presentation option bits.
  virtual unsigned willPresentNotification() = 0;
  // The user acted on a notification. `completion` must be called once.
  virtual void didReceiveResponse(const NotificationResponse& response,
                                  std::function<void()> completion) = 0;
};

class NotificationCenter {
 public:
  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;
  virtual ~NotificationCenter() = default;

  // From now on clicks and presentation questions go to `delegate`.
  virtual void setDelegate(NotificationCenterDelegate& delegate) = 0;
  // `done(granted)` comes once, on any thread; it may take as long as the user does.
  virtual void requestAuthorization(unsigned options, std::function<void(bool granted)> done) = 0;
  // `done(failed)` comes once, on any thread: failed is true when the service refused it.
  virtual void add(const NotificationRequest& request, std::function<void(bool failed)> done) = 0;
};

}  // namespace halvik::alerts
