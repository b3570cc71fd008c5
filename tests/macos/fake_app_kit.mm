// SPDX-License-Identifier: MIT
// The part of AppKit the poster uses, for tests, behind the stand-in header, run with manual
// reference counting.
#import <AppKit/AppKit.h>

#include <gtest/gtest.h>

#include "fake_app_kit.h"
#include "held_block.h"

namespace {

halvik::alerts::Application* application = nullptr;
halvik::alerts::Workspace* workspace = nullptr;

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
  NSNotification* launched =
      [NSNotification notificationWithName:@"NSApplicationDidFinishLaunchingNotification"
                                    object:self];
  if ([_delegate respondsToSelector:@selector(applicationDidFinishLaunching:)]) {
    [_delegate applicationDidFinishLaunching:launched];
  }
}

- (void)terminate:(id)sender {
  if (sender != nil) ADD_FAILURE() << "terminate: is sent without a sender";
  if (application != nullptr) application->terminate();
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
  if (workspace == nullptr) return;
  const halvik::testing::HeldBlock<void (^)(NSRunningApplication*, NSError*)> held(completionHandler);
  workspace->openApplication([[applicationURL path] UTF8String], [held](bool opened) {
    if (!held.get()) return;
    @autoreleasepool {
      if (opened) {
        held.get()([[[NSRunningApplication alloc] init] autorelease], nil);
      } else {
        held.get()(nil, [NSError errorWithDomain:NSCocoaErrorDomain code:1 userInfo:nil]);
      }
    }
  });
}

@end

namespace halvik::testing {

void serveAppKitWith(alerts::Application* newApplication, alerts::Workspace* newWorkspace) {
  application = newApplication;
  workspace = newWorkspace;
  NSApplication* shared = [NSApplication sharedApplication];
  shared.delegate = nil;
  [shared setActivationPolicy:NSApplicationActivationPolicyRegular];
}

}  // namespace halvik::testing
