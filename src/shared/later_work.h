// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace halvik {

// Hands over work that nobody waits for, such as keeping the store's cache up to date: it
// is handed to whatever `later` says, and run at once when that says nothing.
using LaterWork = std::function<void(std::function<void()> work)>;

// Work gathered while a request is answered, to be run once the answer is out (see
// runDetached). Any thread may add to it.
class WorkAfterAnswer {
 public:
  void add(std::function<void()> work);
  // Everything added so far, as one piece of work that runs it in order; empty when nothing
  // was added.
  std::function<void()> take();
  // What adds to this queue.
  LaterWork adder();

 private:
  std::mutex lock_;
  std::vector<std::function<void()>> work_;
};

// Runs `work` at once when `later` is empty, else hands it to `later`.
void runLater(const LaterWork& later, std::function<void()> work);

}  // namespace halvik
