// SPDX-License-Identifier: MIT
#include "fake_platform.h"

namespace halvik::testing {
namespace {

// The Notifier on the fake platform's ports themselves.
class DirectPoster : public FakePoster {
 public:
  DirectPoster() : FakePoster(world_) {}
  // With the desktop's own way to open installed applications as well. Clicks are handed to
  // the Notifier by the process that waited for them, with no launch of their own.
  explicit DirectPoster(PosterSettings desktopSettings)
      : FakePoster(world_), notifier_(servicesWith(world_, world_, world_, &world_), std::move(desktopSettings)) {
    world_.delegate = &notifier_;
  }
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

std::unique_ptr<FakePoster> desktopPoster() {
  return std::make_unique<DirectPoster>(
      PosterSettings{"app.test.Halvik", std::nullopt, std::chrono::milliseconds(0)});
}

}  // namespace halvik::testing
