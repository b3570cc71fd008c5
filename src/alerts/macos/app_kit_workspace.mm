// SPDX-License-Identifier: MIT
#include "alerts/macos/app_kit_workspace.h"

#import <AppKit/AppKit.h>

#include "alerts/macos/foundation_text.h"
#include "alerts/macos/manual_counting.h"

namespace halvik::alerts {

// With a fresh configuration left at its defaults: launch the application, or bring a
// running one forward. The running application the workspace reports is of no use to us.
// From macOS 14 on, activation is cooperative: an application that opens another must yield
// its activation to it first, or the other may open behind the front window.
void AppKitWorkspace::openApplication(const std::string& path,
                                      std::function<void(bool opened)> done) {
  if (@available(macOS 14.0, *)) {
    if (const std::optional<std::string> identifier = bundleIdentifier(path)) {
      [[NSApplication sharedApplication]
          yieldActivationToApplicationWithBundleIdentifier:nsText(*identifier)];
    }
  }
  [[NSWorkspace sharedWorkspace]
      openApplicationAtURL:[NSURL fileURLWithPath:nsText(path)]
             configuration:[NSWorkspaceOpenConfiguration configuration]
         completionHandler:^(NSRunningApplication* _Nullable, NSError* _Nullable error) {
           done(error == nil);
         }];
}

std::string AppKitWorkspace::ownBundlePath() { return text([[ownBundle_ bundleURL] path]); }

std::optional<std::string> AppKitWorkspace::bundleIdentifier(const std::string& path) {
  NSBundle* bundle =
      autoreleased([[NSBundle alloc] initWithURL:[NSURL fileURLWithPath:nsText(path)]]);
  NSString* identifier = [bundle bundleIdentifier];
  if (identifier == nil) return std::nullopt;
  return text(identifier);
}

}  // namespace halvik::alerts
