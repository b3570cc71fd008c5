// SPDX-License-Identifier: MIT
// halvik-alerts on the Mac: posts one notification through the notification centre and hands
// a click on it back to the main application. Its exit status is its only report; it never
// prints. All decisions are the Notifier's; this only wires the platform in.
#import <Foundation/Foundation.h>
#include <unistd.h>

#include <cstdlib>

#include "alerts/macos/app_kit_application.h"
#include "alerts/macos/app_kit_workspace.h"
#include "alerts/macos/foundation_clock.h"
#include "alerts/macos/foundation_text.h"
#include "alerts/macos/user_notifications_center.h"
#include "alerts/poster.h"

namespace {

using namespace halvik::alerts;

std::string randomUuid() { return text([[NSUUID UUID] UUIDString]); }

long processId() { return static_cast<long>(getpid()); }

}  // namespace

int main(int argc, char** argv) {
  @autoreleasepool {
    AppKitApplication application([](int status) { std::exit(status); });
    UserNotificationsCenter center;
    AppKitWorkspace workspace([NSBundle mainBundle]);
    FoundationClock clock;
    Notifier notifier({application, center, workspace, clock, randomUuid, processId},
                      PosterSettings{HALVIK_IDENTIFIER});
    const Arguments arguments(argv, argv + argc);
    application.run({[&] { notifier.applicationWillFinishLaunching(); },
                     [&] { notifier.applicationDidFinishLaunching(arguments); }});
  }
  return 0;
}
