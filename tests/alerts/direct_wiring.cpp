// SPDX-License-Identifier: MIT
#include "fake_platform.h"

namespace halvik::testing {
namespace {

// The Notifier on the fake platform's ports themselves.
class DirectPoster : public FakePoster {
 public:
  DirectPoster() : FakePoster(world_) {}
  void launch(const Arguments& arguments) override {
    notifier_.applicationWillFinishLaunching();
    world_.deliverLaunchingClick();
    notifier_.applicationDidFinishLaunching(arguments);
  }

 private:
  FakePlatform world_;
  Notifier notifier_{servicesWith(world_, world_, world_), settings};
};

}  // namespace

std::vector<PosterWiring> posterWirings() {
  return {{"Direct", [] { return std::make_unique<DirectPoster>(); }}};
}

}  // namespace halvik::testing
