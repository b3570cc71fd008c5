// SPDX-License-Identifier: MIT
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "store/memory/memory_store.h"

namespace halvik::testing {

// A fake of EventKit's classes for the Linux build of the adapters. While one of these lives,
// every EKEventStore made shows the memory store `world` through EventKit's interface: its
// calendars, events and reminders become EKCalendar, EKEvent and EKReminder objects with
// CGColors, NSDates and NSDateComponents, and a saved EKReminder is read back into `world`.
// A test drives everything as plain data on `world`: permission states, how searches call
// back (at once, later from a thread, never), refused saves; its counters count what the
// adapter asked. Plain C++ to its users; the classes live in fake_eventkit.mm.
// Fakes nest: the one made last is the one in use, until it goes.
class FakeEventKit {
 public:
  // How the reply to an access request arrives when `world` answers it.
  enum class AccessReply { atOnce, fromThread };

  explicit FakeEventKit(store::MemoryStore& world);
  ~FakeEventKit();  // waits for replies still under way
  FakeEventKit(const FakeEventKit&) = delete;
  FakeEventKit& operator=(const FakeEventKit&) = delete;

  AccessReply accessReply = AccessReply::fromThread;

  // For the fake's classes.
  store::MemoryStore& world() { return world_; }
  void replyLater(std::function<void()> reply);

 private:
  store::MemoryStore& world_;
  FakeEventKit* previous_;
  std::mutex mutex_;
  std::vector<std::thread> replies_;
};

}  // namespace halvik::testing
