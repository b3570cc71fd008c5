// SPDX-License-Identifier: MIT
#pragma once

#import <Foundation/Foundation.h>

#include <functional>

#include "alerts/application.h"

@class HalvikApplicationDelegate;

namespace halvik::alerts {

// The poster's application over AppKit's shared application: a background application
// without Dock icon or menu bar, whose event loop serves Dispatch's main queue.
class AppKitApplication : public Application {
 public:
  // `endProcess` ends the process with a status; the program passes the C library's exit.
  explicit AppKitApplication(std::function<void(int status)> endProcess)
      : endProcess_(std::move(endProcess)) {}
  ~AppKitApplication() override;

  // What the application's delegate passes on, in this order, each once.
  struct Launching {
    std::function<void()> willFinish;  // launching is about to finish
    std::function<void()> didFinish;   // launching has finished
  };

  // Sets up the shared application as an accessory with a delegate that passes `launching`
  // on, and runs its event loop. On the platform the loop does not return: the process ends
  // through exit or terminate.
  void run(Launching launching);

  void runAfter(std::chrono::milliseconds delay, Block block) override;
  void exit(int status) override;
  void terminate() override;

 private:
  std::function<void(int status)> endProcess_;
  // The application holds its delegate weakly; this keeps it alive.
  HalvikApplicationDelegate* delegate_ = nil;
};

}  // namespace halvik::alerts
