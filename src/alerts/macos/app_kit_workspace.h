// SPDX-License-Identifier: MIT
#pragma once

#import <Foundation/Foundation.h>

#include "alerts/workspace.h"

namespace halvik::alerts {

// Opening applications through AppKit's shared workspace, and bundles through NSBundle.
class AppKitWorkspace : public Workspace {
 public:
  // `ownBundle` is the poster's own bundle; the program passes the main bundle.
  explicit AppKitWorkspace(NSBundle* ownBundle) : ownBundle_(ownBundle) {}

  void openApplication(const std::string& path, std::function<void(bool opened)> done) override;
  std::string ownBundlePath() override;
  std::optional<std::string> bundleIdentifier(const std::string& path) override;

 private:
  NSBundle* ownBundle_;
};

}  // namespace halvik::alerts
