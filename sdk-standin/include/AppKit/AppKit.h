// SPDX-License-Identifier: MIT
// Stands in for the platform SDK's AppKit on builds that are not for Apple platforms, so that
// the poster's adapters compile and are tested there against test doubles. It is never used
// on a Mac. Written from the public AppKit documentation: the class names, selectors, enum
// values and block types are the documented ones, and only the part of the application object
// and the workspace that our adapters call is declared. The instance variables are not part
// of AppKit's interface: the Objective-C runtime of those builds wants them declared here.
#pragma once

#import <Foundation/Foundation.h>
#include <os/availability.h>

NS_ASSUME_NONNULL_BEGIN

@interface NSResponder : NSObject
@end

typedef NS_ENUM(NSInteger, NSApplicationActivationPolicy) {
  NSApplicationActivationPolicyRegular,
  NSApplicationActivationPolicyAccessory,
  NSApplicationActivationPolicyProhibited,
};

@protocol NSApplicationDelegate <NSObject>
@optional
- (void)applicationWillFinishLaunching:(NSNotification*)notification;
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
@end

@interface NSApplication : NSResponder {
 @protected
  id<NSApplicationDelegate> _delegate;
  NSApplicationActivationPolicy _activationPolicy;
}
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
// Weak on the platform; this runtime has no weak references, and the adapters keep their
// delegate alive themselves either way.
#if __has_feature(objc_arc_weak)
@property(nullable, weak) id<NSApplicationDelegate> delegate;
#else
@property(nullable, assign) id<NSApplicationDelegate> delegate;
#endif
- (NSApplicationActivationPolicy)activationPolicy;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (void)run;
- (void)terminate:(nullable id)sender;
- (void)yieldActivationToApplicationWithBundleIdentifier:(NSString*)bundleIdentifier
    API_AVAILABLE(macos(14.0));
@end

// Set by +sharedApplication.
extern __kindof NSApplication* _Null_unspecified NSApp;

@interface NSRunningApplication : NSObject
@end

API_AVAILABLE(macos(10.15))
@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^_Nullable)(NSRunningApplication* _Nullable app,
                                                NSError* _Nullable error))completionHandler
    API_AVAILABLE(macos(10.15));
@end

NS_ASSUME_NONNULL_END
