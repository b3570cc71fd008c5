// SPDX-License-Identifier: MIT
#include "bridge/access.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "bridge/failure.h"
#include "bridge/messages.h"

namespace halvik::bridge {

// Turns the store's numeric access status into a word, lets callers through only on "full", and
// makes an asynchronous call waitable. Each check reads the status from the store again, so a
// changed permission shows at the next call.
std::string statusWord(CalendarStore& store, EntityType type) {
  switch (store.authorizationStatus(type)) {
    case 0: return "not-determined";
    case 1: return "restricted";
    case 2: return "denied";
    case 3: return "full";
    case 4: return "write-only";
    default: return "denied";
  }
}

void requireFully(CalendarStore& store, EntityType type) {
  const std::string word = statusWord(store, type);
  if (word == "full") return;
  // Write-only access ends here too, with "write-only" as the code.
  fail(word, type == EntityType::reminder ? messages::remindersNotAllowed
                                          : messages::calendarsNotAllowed);
}

namespace {

// A counting semaphore that starts at zero, shared with a callback that may outlive the wait.
struct Signal {
  std::mutex mutex;
  std::condition_variable condition;
  bool signalled = false;
};

}  // namespace

bool wait(std::chrono::milliseconds timeout, const Starter& starter) {
  // Shared with the callback: after a timeout this frame is gone, yet a late done still locks a
  // live mutex.
  auto signal = std::make_shared<Signal>();
  starter([signal] {
    {
      std::lock_guard lock(signal->mutex);
      signal->signalled = true;
    }
    signal->condition.notify_all();
  });
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(signal->mutex);
  // The predicate catches a done that ran inside the starter, whose notify came before anyone
  // waited, and sees through spurious wakeups.
  return signal->condition.wait_until(lock, deadline, [&] { return signal->signalled; });
}

void requestAccess(std::function<void()> done, EntityType type, CalendarStore& store) {
  store.requestAccess(type, std::move(done));
}

}  // namespace halvik::bridge
