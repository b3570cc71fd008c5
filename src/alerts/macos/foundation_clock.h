// SPDX-License-Identifier: MIT
#pragma once

#import <Foundation/Foundation.h>

#include "alerts/workspace.h"

namespace halvik::alerts {

// Asks Foundation for the current date on each call, already in fractional seconds.
class FoundationClock : public Clock {
 public:
  double now() override { return [[NSDate date] timeIntervalSince1970]; }
};

}  // namespace halvik::alerts
