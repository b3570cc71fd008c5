// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

namespace halvik::alerts {

// The applications the desktop itself knows by an identifier, wherever they are installed.
class InstalledApplications {
 public:
  InstalledApplications() = default;
  InstalledApplications(const InstalledApplications&) = delete;
  InstalledApplications& operator=(const InstalledApplications&) = delete;
  virtual ~InstalledApplications() = default;

  // Opens (starts, or brings forward) the application installed under `identifier`, the way
  // the desktop itself would. `done(opened)` comes exactly once, on any thread: false when
  // nothing is installed under that identifier or it could not be started.
  virtual void open(const std::string& identifier, std::function<void(bool opened)> done) = 0;
};

}  // namespace halvik::alerts
