// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "alerts/application.h"
#include "alerts/command_line.h"
#include "alerts/notification_center.h"
#include "alerts/workspace.h"

namespace halvik::alerts {

// Exit statuses, the poster's only report to whoever started it.
inline constexpr int exitPosted = 0;
inline constexpr int exitNotAllowed = 2;
inline constexpr int exitRefused = 3;
inline constexpr int exitBadCommandLine = 64;

struct PosterSettings {
  std::string halvikIdentifier;  // the main application's bundle identifier
  // A launch that is not `post` exists only to take a click; it ends itself after this.
  std::chrono::milliseconds clickLaunchLifetime = std::chrono::seconds(10);
  // A posting launch stays this long after the service answered, so that a banner shown
  // while it runs can still be presented by it.
  std::chrono::milliseconds exitDelay = std::chrono::seconds(1);
};

struct PosterServices {
  Application& application;
  NotificationCenter& center;
  Workspace& workspace;
  Clock& clock;
  std::function<std::string()> randomUuid;
  std::function<long()> processId;
};

// The poster's one delegate: it starts the launch, answers presentation questions and hands
// clicks back to the main application.
class Notifier : public NotificationCenterDelegate {
 public:
  Notifier(PosterServices services, PosterSettings settings)
      : services_(services), settings_(std::move(settings)) {}

  // Launching is about to finish: become the centre's delegate now, on either kind of launch,
  // since the platform may hand over the click that started the poster before it has finished.
  void applicationWillFinishLaunching();
  // Launching has finished: post, or wait for a click.
  void applicationDidFinishLaunching(const Arguments& arguments);

  unsigned willPresentNotification() override;
  void didReceiveResponse(const NotificationResponse& response,
                          std::function<void()> completion) override;

  // The main application's bundle: three path components above the poster's own bundle,
  // ending in ".app" and carrying exactly the main application's identifier.
  std::optional<std::string> halvikApp();

 private:
  void post(const Arguments& arguments);
  void addNotification(NotificationContent content);
  void writeClickFileFor(const NotificationResponse& response);

  PosterServices services_;
  PosterSettings settings_;
};

}  // namespace halvik::alerts
