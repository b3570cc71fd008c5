// SPDX-License-Identifier: MIT
// The part of AppKit the poster uses, for tests, behind the stand-in header, run with manual
// reference counting.
#import <AppKit/AppKit.h>

#include <gtest/gtest.h>

#include <string>

#include "fake_app_kit.h"
#include "held_block.h"
#include "platform_thread.h"

namespace {

halvik::alerts::Application* application = nullptr;
halvik::alerts::Workspace* workspace = nullptr;
std::function<void()> whileLaunching;
std::string yieldedTo;  // the bundle identifier activation was last yielded to

std::string identifierOfBundleAt(NSURL* url) {
  const char* identifier = [[[NSBundle bundleWithURL:url] bundleIdentifier] UTF8String];
  return identifier != nullptr ? identifier : "";
}

}  // namespace

__kindof NSApplication* NSApp = nil;

@implementation NSResponder
@end

@implementation NSApplication

+ (NSApplication*)sharedApplication {
  if (NSApp == nil) NSApp = [[NSApplication alloc] init];
  return NSApp;
}

- (id<NSApplicationDelegate>)delegate {
  return _delegate;
}

- (void)setDelegate:(id<NSApplicationDelegate>)delegate {
  _delegate = delegate;
}

- (NSApplicationActivationPolicy)activationPolicy {
  return _activationPolicy;
}

- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy {
  _activationPolicy = activationPolicy;
  return YES;
}

// The platform's loop would now serve events and the main queue until the process ends;
// here the test serves the main queue itself once launching has finished.
- (void)run {
  if ([_delegate respondsToSelector:@selector(applicationWillFinishLaunching:)]) {
    [_delegate applicationWillFinishLaunching:
                   [NSNotification notificationWithName:@"NSApplicationWillFinishLaunchingNotification"
                                                 object:self]];
  }
  if (whileLaunching) whileLaunching();
  if ([_delegate respondsToSelector:@selector(applicationDidFinishLaunching:)]) {
    [_delegate applicationDidFinishLaunching:
                   [NSNotification notificationWithName:@"NSApplicationDidFinishLaunchingNotification"
                                                 object:self]];
  }
}

- (void)terminate:(id)sender {
  if (sender != nil) ADD_FAILURE() << "terminate: is sent without a sender";
  if (application != nullptr) application->terminate();
}

- (void)yieldActivationToApplicationWithBundleIdentifier:(NSString*)bundleIdentifier {
  yieldedTo = [bundleIdentifier UTF8String];
}

@end

@implementation NSRunningApplication
@end

@implementation NSWorkspaceOpenConfiguration
+ (instancetype)configuration {
  return [[[self alloc] init] autorelease];
}
- (id)copyWithZone:(NSZone*)zone {
  return [self retain];
}
@end

@implementation NSWorkspace

+ (NSWorkspace*)sharedWorkspace {
  static NSWorkspace* shared = [[NSWorkspace alloc] init];
  return shared;
}

- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^)(NSRunningApplication*, NSError*))completionHandler {
  if (![applicationURL isFileURL]) ADD_FAILURE() << "an application is opened by its file URL";
  if (configuration == nil) ADD_FAILURE() << "an application is opened with a configuration";
  if (yieldedTo != identifierOfBundleAt(applicationURL)) {
    ADD_FAILURE() << "an application is opened without activation yielded to it first";
  }
  if (workspace == nullptr) return;
  const halvik::testing::HeldBlock<void (^)(NSRunningApplication*, NSError*)> held(completionHandler);
  workspace->openApplication([[applicationURL path] UTF8String], [held](bool opened) {
    if (!held.get()) return;
    halvik::testing::onPlatformThread([&held, opened] {
      if (opened) {
        held.get()([[[NSRunningApplication alloc] init] autorelease], nil);
      } else {
        held.get()(nil, [NSError errorWithDomain:NSCocoaErrorDomain code:1 userInfo:nil]);
      }
    });
  });
}

@end

namespace halvik::testing {

void serveAppKitWith(alerts::Application* newApplication, alerts::Workspace* newWorkspace,
                     std::function<void()> newWhileLaunching) {
  application = newApplication;
  workspace = newWorkspace;
  whileLaunching = std::move(newWhileLaunching);
  yieldedTo.clear();
  NSApplication* shared = [NSApplication sharedApplication];
  shared.delegate = nil;
  [shared setActivationPolicy:NSApplicationActivationPolicyRegular];
}

}  // namespace halvik::testing
