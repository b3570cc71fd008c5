// SPDX-License-Identifier: MIT
#pragma once

#include "bridge/calendar_store.h"
#include "bridge/time_zones.h"

namespace halvik::bridge {

// The whole process: reads the request line from standard input, answers it from `store`
// (due times read in `zones`) on standard output in one write, and gives the exit status.
// Nothing goes to standard error.
int runBridgeProcess(CalendarStore& store, const TimeZones& zones);

}  // namespace halvik::bridge
