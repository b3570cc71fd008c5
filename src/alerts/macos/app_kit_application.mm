// SPDX-License-Identifier: MIT
#include "alerts/macos/app_kit_application.h"

#import <AppKit/AppKit.h>
#include <dispatch/dispatch.h>

#include <cstdint>

#include "alerts/macos/manual_counting.h"

@interface HalvikApplicationDelegate : NSObject <NSApplicationDelegate> {
  halvik::alerts::AppKitApplication::Launching _launching;
}
- (instancetype)initWithLaunching:(halvik::alerts::AppKitApplication::Launching)launching;
@end

namespace halvik::alerts {

AppKitApplication::~AppKitApplication() { keep(delegate_, nil); }

void AppKitApplication::run(Launching launching) {
  NSApplication* application = [NSApplication sharedApplication];
  keep(delegate_,
       autoreleased([[HalvikApplicationDelegate alloc] initWithLaunching:std::move(launching)]));
  application.delegate = delegate_;
  [application setActivationPolicy:NSApplicationActivationPolicyAccessory];
  [application run];
}

void AppKitApplication::runAfter(std::chrono::milliseconds delay, Block block) {
  const auto nanoseconds = static_cast<int64_t>(delay.count()) * static_cast<int64_t>(NSEC_PER_MSEC);
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, nanoseconds), dispatch_get_main_queue(), ^{
    block();
  });
}

void AppKitApplication::exit(int status) { endProcess_(status); }

void AppKitApplication::terminate() { [NSApp terminate:nil]; }

}  // namespace halvik::alerts

@implementation HalvikApplicationDelegate

- (instancetype)initWithLaunching:(halvik::alerts::AppKitApplication::Launching)launching {
  if ((self = [super init])) _launching = std::move(launching);
  return self;
}

- (void)applicationWillFinishLaunching:(NSNotification*)notification {
  _launching.willFinish();
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  _launching.didFinish();
}

@end
