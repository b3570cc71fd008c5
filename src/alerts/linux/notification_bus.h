// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "alerts/notification_center.h"

typedef struct sd_bus sd_bus;

namespace halvik::alerts {

// The desktop's notification service (org.freedesktop.Notifications) on the session bus.
// One connection, used only by the process that made it.
class NotificationBus {
 public:
  struct Clicked {
    std::string actionKey;
  };
  struct Closed {};
  struct Gone {};  // the bus or the service that showed the notification went away, or the waiting time is over
  using Outcome = std::variant<Clicked, Closed, Gone>;

  // Connects to the session bus and asks the service who it is; none when there is no bus or
  // no service answers on it.
  static std::optional<NotificationBus> connect();

  NotificationBus(NotificationBus&&) noexcept;
  NotificationBus& operator=(NotificationBus&&) noexcept;
  ~NotificationBus();

  // Starts listening for what happens to notifications, and for the service leaving the
  // bus: call before notify(), so that a click that comes at once is not missed.
  bool listen();
  // Shows the notification: title as summary, subtitle and body as the body, a "default"
  // action so that clicks are reported, the sound hint when the service plays sounds, the
  // desktop entry (its name without ".desktop") of the application it is shown for, never
  // replacing another notification. The service's id for it, or none when it refused.
  std::optional<std::uint32_t> notify(const NotificationContent& content, const std::string& desktopEntry);
  // Whether the service reports clicks at all: it announces the "actions" capability.
  bool reportsClicks() const { return hasCapability("actions"); }
  // Waits, without polling, for a click on or the closing of notification `id` (those of
  // other notifications are passed over), at most `limit`.
  Outcome waitFor(std::uint32_t id, std::chrono::milliseconds limit);

 private:
  explicit NotificationBus(sd_bus* bus);
  bool hasCapability(const char* capability) const;

  sd_bus* bus_ = nullptr;
  std::vector<std::string> capabilities_;
  struct Signals;
  std::unique_ptr<Signals> signals_;
};

// Text as the body of a notification for a service that reads markup: &, < and > escaped.
std::string escapedMarkup(const std::string& text);

}  // namespace halvik::alerts
