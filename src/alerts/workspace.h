// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace halvik::alerts {

// Opening applications, and what bundles say about themselves.
class Workspace {
 public:
  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  virtual ~Workspace() = default;

  // Opens (launches or brings forward) the application bundle at `path` with default
  // settings. `done(opened)` comes exactly once, on any thread.
  virtual void openApplication(const std::string& path, std::function<void(bool opened)> done) = 0;
  // The folder of the poster's own bundle.
  virtual std::string ownBundlePath() = 0;
  // The bundle identifier of the bundle at `path`, or none when there is no readable bundle
  // or it has no identifier.
  virtual std::optional<std::string> bundleIdentifier(const std::string& path) = 0;
};

// The current time as seconds since 1970-01-01 00:00:00 UTC.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
};

}  // namespace halvik::alerts
