// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

namespace halvik::alerts {

// The poster's application: its main queue and the two ways the process ends.
// Blocks given to the main queue run one after another on the main thread. Both ends are
// final: the first one decides, and no block runs after it.
class Application {
 public:
  using Block = std::function<void()>;

  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  virtual ~Application() = default;

  // Runs the block on the main queue once `delay` has passed. May be called from any thread.
  virtual void runAfter(std::chrono::milliseconds delay, Block block) = 0;
  // Ends the process with this exit status.
  virtual void exit(int status) = 0;
  // Orderly end, with no status of its own to report (the process exits with 0).
  virtual void terminate() = 0;
};

}  // namespace halvik::alerts
