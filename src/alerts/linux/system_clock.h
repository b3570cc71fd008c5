// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include "alerts/workspace.h"

namespace halvik::alerts {

// Turns the system clock's time since its epoch into fractional seconds: 1,500 milliseconds past
// it reads as 1.5.
class SystemClock : public Clock {
 public:
  double now() override {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
  }
};

}  // namespace halvik::alerts
