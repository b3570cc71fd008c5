// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "bridge/calendar_store.h"

namespace halvik::bridge {

// The access word for one kind of data, asked afresh each time. Unknown states read as
// "denied".
std::string statusWord(CalendarStore& store, EntityType type);

// Returns when access to the kind is "full"; otherwise fails with the word as the code.
void requireFully(CalendarStore& store, EntityType type);

// Starts one asynchronous call through `starter` and waits for its done callback. The
// deadline is taken on the monotonic clock after the starter has returned, so the time the
// starter takes does not count. True when done came in time (also when it came before the
// wait began). A done that comes later touches only state this call shares with it, which
// lives on as long as the callback does.
using Starter = std::function<void(std::function<void()> done)>;
bool wait(std::chrono::milliseconds timeout, const Starter& starter);

// Starts the store's access request for the kind; `done` comes when it is settled.
void requestAccess(std::function<void()> done, EntityType type, CalendarStore& store);

}  // namespace halvik::bridge
