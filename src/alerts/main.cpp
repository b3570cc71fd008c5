// SPDX-License-Identifier: MIT
// halvik-alerts: posts one desktop notification and hands a click on it back to the main
// application. Its exit status is its only report; it never prints.
#include <unistd.h>

#include "alerts/linux/bundle_workspace.h"
#include "alerts/linux/desktop_entry_applications.h"
#include "alerts/linux/freedesktop_center.h"
#include "alerts/linux/main_loop.h"
#include "alerts/linux/no_notification_service.h"
#include "alerts/linux/system_clock.h"
#include "alerts/poster.h"
#include "shared/random_uuid.h"

namespace {

using namespace halvik::alerts;

// How long the process that keeps a posted notification waits for a click. Most
// notifications are acted on, or dismissed, the same working day; past that the process would
// only linger, and the service's own history no longer leads back to us anyway.
constexpr std::chrono::hours clickWaitLifetime{8};
// How long that process may take, once clicked, to open the main application.
constexpr std::chrono::seconds clickHandOverLimit{10};

// The service tells clicks only to the process that posted, and that process, not the
// launch, keeps the notification: the launch waits for nothing, and no launch ever comes for
// a click.
const PosterSettings settings{HALVIK_IDENTIFIER, std::nullopt, std::chrono::milliseconds(0)};

long processId() { return static_cast<long>(getpid()); }

// A click, in the process that waited for it: the same hand-off as on any launch, on a
// platform of its own.
void handOverClick(const NotificationResponse& response) {
  MainLoop loop;
  NoNotificationService center;
  BundleWorkspace workspace;
  DesktopEntryApplications installed;
  SystemClock clock;
  Notifier notifier({loop, center, workspace, clock, halvik::randomUuid, processId, &installed}, settings);
  loop.runAfter(std::chrono::milliseconds(0),
                [&] { notifier.didReceiveResponse(response, [] {}); });
  loop.runAfter(clickHandOverLimit, [&] { loop.terminate(); });
  loop.run();
}

}  // namespace

int main(int argc, char** argv) {
  MainLoop loop;
  FreedesktopNotificationCenter center(handOverClick, clickWaitLifetime, HALVIK_IDENTIFIER);
  BundleWorkspace workspace;
  SystemClock clock;
  Notifier notifier({loop, center, workspace, clock, halvik::randomUuid, processId}, settings);
  const Arguments arguments(argv, argv + argc);
  notifier.applicationWillFinishLaunching();
  loop.runAfter(std::chrono::milliseconds(0),
                [&] { notifier.applicationDidFinishLaunching(arguments); });
  return loop.run();
}
