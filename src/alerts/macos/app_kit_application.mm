// SPDX-License-Identifier: MIT
#include "alerts/macos/app_kit_application.h"

#import <AppKit/AppKit.h>
#include <dispatch/dispatch.h>

#include <cstdint>

#include "alerts/macos/manual_counting.h"

@interface HalvikApplicationDelegate : NSObject <NSApplicationDelegate> {
  std::function<void()> _didFinishLaunching;
}
- (instancetype)initWithDidFinishLaunching:(std::function<void()>)didFinishLaunching;
@end

namespace halvik::alerts {

AppKitApplication::~AppKitApplication() { keep(delegate_, nil); }

void AppKitApplication::run(std::function<void()> didFinishLaunching) {
  NSApplication* application = [NSApplication sharedApplication];
  keep(delegate_, autoreleased([[HalvikApplicationDelegate alloc]
                      initWithDidFinishLaunching:std::move(didFinishLaunching)]));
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

- (instancetype)initWithDidFinishLaunching:(std::function<void()>)didFinishLaunching {
  if ((self = [super init])) _didFinishLaunching = std::move(didFinishLaunching);
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  _didFinishLaunching();
}

@end
