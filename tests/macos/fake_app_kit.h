// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "alerts/application.h"
#include "alerts/workspace.h"

namespace halvik::testing {

// The fake NSApplication's run sends applicationWillFinishLaunching: to its delegate, calls
// `whileLaunching` (where the platform hands over a click that started the application), sends
// applicationDidFinishLaunching: and returns, so the test drives the main queue from there on;
// terminate: ends through `application`. The fake NSWorkspace opens applications through
// `workspace` and reports back on a thread of its own; it flags, as a test failure, an opening
// without activation yielded to that application first. Serving anew also puts the shared
// application back as a process finds it: no delegate, regular activation policy, nothing
// yielded. Without them, terminate: does nothing and an opening never reports back.
void serveAppKitWith(alerts::Application* application, alerts::Workspace* workspace,
                     std::function<void()> whileLaunching = {});

}  // namespace halvik::testing
