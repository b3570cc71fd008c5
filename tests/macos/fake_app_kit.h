// SPDX-License-Identifier: MIT
#pragma once

#include "alerts/application.h"
#include "alerts/workspace.h"

namespace halvik::testing {

// The fake NSApplication's run sends applicationDidFinishLaunching: to its delegate and
// returns, so the test drives the main queue from there on; terminate: ends through
// `application`. The fake NSWorkspace opens applications through `workspace`. Serving anew
// also puts the shared application back as a process finds it: no delegate, regular
// activation policy. Without them, terminate: does nothing and an opening never reports back.
void serveAppKitWith(alerts::Application* application, alerts::Workspace* workspace);

}  // namespace halvik::testing
