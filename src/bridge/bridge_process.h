#pragma once

#include "bridge/calendar_store.h"

namespace halvik::bridge {

// The whole process: reads the request line from standard input, answers it from `store` on
// standard output in one write, and gives the exit status. Nothing goes to standard error.
int runBridgeProcess(CalendarStore& store);

}  // namespace halvik::bridge
