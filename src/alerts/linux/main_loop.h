// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

#include "alerts/application.h"

namespace halvik::alerts {

// The main queue as a plain loop on the thread that calls run(): blocks wait for their time
// without polling, and other threads may add blocks or end the loop at any moment.
class MainLoop : public Application {
 public:
  void runAfter(std::chrono::milliseconds delay, Block block) override;
  void exit(int status) override;
  void terminate() override;

  // Runs blocks until the first end; gives its exit status.
  int run();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<std::chrono::steady_clock::time_point, Block> blocks_;
  std::optional<int> status_;
};

}  // namespace halvik::alerts
