// halvik-alerts: posts one desktop notification and hands a click on it back to the main
// application. Its exit status is its only report; it never prints.
#include <unistd.h>

#include "alerts/linux/bundle_workspace.h"
#include "alerts/linux/main_loop.h"
#include "alerts/linux/no_notification_service.h"
#include "alerts/linux/system_clock.h"
#include "alerts/poster.h"
#include "shared/random_uuid.h"

#ifndef HALVIK_CLICK_LAUNCH_MILLISECONDS
#define HALVIK_CLICK_LAUNCH_MILLISECONDS 10000
#endif

int main(int argc, char** argv) {
  using namespace halvik::alerts;
  MainLoop loop;
  NoNotificationService center;
  BundleWorkspace workspace;
  SystemClock clock;
  PosterSettings settings{HALVIK_IDENTIFIER,
                          std::chrono::milliseconds(HALVIK_CLICK_LAUNCH_MILLISECONDS)};
  Notifier notifier({loop, center, workspace, clock, halvik::randomUuid, [] { return long(getpid()); }},
                    settings);
  const Arguments arguments(argv, argv + argc);
  loop.runAfter(std::chrono::milliseconds(0),
                [&] { notifier.applicationDidFinishLaunching(arguments); });
  return loop.run();
}
