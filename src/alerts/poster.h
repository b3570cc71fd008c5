// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "alerts/application.h"
#include "alerts/command_line.h"
#include "alerts/installed_applications.h"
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
  // Where the platform starts the poster to deliver a click, a launch that is not `post`
  // exists only to take one and ends itself after this. None where clicks only ever reach
  // the process that posted: such a launch can do nothing, and its command line is bad.
  std::optional<std::chrono::milliseconds> clickLaunchLifetime = std::chrono::seconds(10);
  // A posting launch stays this long after the service answered, where the platform needs
  // the process alive to finish presenting the banner; none is needed where another process
  // keeps the notification.
  std::chrono::milliseconds exitDelay = std::chrono::seconds(1);
};

struct PosterServices {
  Application& application;
  NotificationCenter& center;
  Workspace& workspace;
  Clock& clock;
  std::function<std::string()> randomUuid;
  std::function<long()> processId;
  // Where the desktop can start an application by its identifier wherever it is installed,
  // a click opens the main application that way when no bundle holds the poster; none
  // where the main application is only ever found around the poster's bundle.
  InstalledApplications* installedApplications = nullptr;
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
  void endOnMainQueue(std::function<void()> completion);

  PosterServices services_;
  PosterSettings settings_;
};

}  // namespace halvik::alerts
