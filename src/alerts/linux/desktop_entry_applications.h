// SPDX-License-Identifier: MIT
#pragma once

#include "alerts/installed_applications.h"

namespace halvik::alerts {

// Applications as a freedesktop desktop knows them: the desktop entry "<identifier>.desktop"
// in the XDG application folders ($XDG_DATA_HOME/applications, then those of
// $XDG_DATA_DIRS), started as the desktop entry rules say: through D-Bus activation when the
// entry is DBusActivatable, else by its Exec line. GLib's GIO finds and starts it, loaded
// only when a click needs it, so that no post pays for loading it.
class DesktopEntryApplications : public InstalledApplications {
 public:
  // Reports once the application has started, or, when it is activated over D-Bus, once it
  // has answered; on a thread of its own.
  void open(const std::string& identifier, std::function<void(bool)> done) override;
};

}  // namespace halvik::alerts
