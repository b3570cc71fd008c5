// SPDX-License-Identifier: MIT
#pragma once

#include "alerts/workspace.h"

namespace halvik::alerts {

// Bundles as folders laid out as on the poster's original platform: "<Name>.app/Contents/
// Info.plist" with the identifier and the executable's name, the executable itself in
// "Contents/MacOS". Opening an application starts its executable in a session of its own,
// detached from the poster, with its standard streams on /dev/null.
class BundleWorkspace : public Workspace {
 public:
  void openApplication(const std::string& path, std::function<void(bool)> done) override;
  std::string ownBundlePath() override;
  std::optional<std::string> bundleIdentifier(const std::string& path) override;
};

// A string entry of a bundle's Info.plist, or none.
std::optional<std::string> bundleInfo(const std::string& bundlePath, const char* key);

}  // namespace halvik::alerts
