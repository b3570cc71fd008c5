// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "alerts/notification_center.h"

namespace halvik::alerts {

// The notification centre on a freedesktop desktop.
// The service reports a click only to the live connection that posted the notification and
// never starts a program for it, and a bus connection cannot cross a fork. So the posting
// launch forks, at the authorisation request, a detached process of its own session with its
// standard streams closed: that process connects, posts, tells the launch how it went over
// a pipe, and then waits for the click, so the launch itself can report and exit on time.
class FreedesktopNotificationCenter : public NotificationCenter {
 public:
  // What the waiting process does with a click on its notification; it runs in that
  // process, which ends when it returns.
  using ClickHandler = std::function<void(const NotificationResponse&)>;

  // `desktopEntry` names the main application's desktop entry, without ".desktop", so that
  // the service shows and groups the notifications as the main application's.
  FreedesktopNotificationCenter(ClickHandler onClick, std::chrono::milliseconds clickWaitLifetime,
                                std::string desktopEntry)
      : onClick_(std::move(onClick)), clickWaitLifetime_(clickWaitLifetime), desktopEntry_(std::move(desktopEntry)) {}
  ~FreedesktopNotificationCenter() override;

  // Clicks never reach the launch itself; the waiting process hands them over.
  void setDelegate(NotificationCenterDelegate&) override {}
  // Granted when a notification service answers on the session bus.
  void requestAuthorization(unsigned options, std::function<void(bool)> done) override;
  void add(const NotificationRequest& request, std::function<void(bool)> done) override;

 private:
  void startWaitingProcess();

  ClickHandler onClick_;
  std::chrono::milliseconds clickWaitLifetime_;
  std::string desktopEntry_;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::thread authorizationReader_;
  std::thread addReader_;
};

}  // namespace halvik::alerts
