// SPDX-License-Identifier: MIT
// The poster's scenario tests through the Mac adapters, over the fakes of UserNotifications,
// AppKit and Dispatch. NSBundle is GNUstep's own, reading bundles laid out on disk.
#import <Foundation/Foundation.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#endif

#include "alerts/fake_platform.h"
#include "alerts/macos/app_kit_application.h"
#include "alerts/macos/app_kit_workspace.h"
#include "alerts/macos/user_notifications_center.h"
#include "alerts/temporary_folder.h"
#include "fake_app_kit.h"
#include "fake_dispatch.h"
#include "fake_user_notifications.h"

namespace halvik::testing {
namespace {

constexpr std::uint64_t nanosecondsPerMillisecond = 1'000'000;

// The fake platform as the world behind the fakes: its main queue is Dispatch's, the bundles
// it names lie under a folder of its own, and the process ends on the main thread only (the
// frameworks' completions come on threads of their own; static destructors run at exit).
class MacWorld : public FakePlatform {
 public:
  void exit(int status) override {
    expectMainThread("exit");
    FakePlatform::exit(status);
  }
  void terminate() override {
    expectMainThread("terminate");
    FakePlatform::terminate();
  }

  void advance(Milliseconds by) override {
    const std::uint64_t until = static_cast<std::uint64_t>((elapsed + by).count()) * nanosecondsPerMillisecond;
    @autoreleasepool {
      for (auto due = standin::nextMainQueueBlock(); !ended() && due && *due <= until;
           due = standin::nextMainQueueBlock()) {
        standin::runNextMainQueueBlock();
      }
    }
    if (!ended()) standin::advanceDispatchClock(until);
    elapsed = Milliseconds(standin::dispatchNow() / nanosecondsPerMillisecond);
  }

  // The workspace is asked for the real location; the test knows it without the folder.
  void openApplication(const std::string& path, std::function<void(bool)> done) override {
    const std::string inside = path.starts_with(root_.path()) ? path.substr(root_.path().size()) : path;
    FakePlatform::openApplication(inside, std::move(done));
  }

  // Lays out the poster's own bundle and every bundle with an identifier, and opens the
  // poster's own. GNUstep reads a bundle's property list at its top, where the Mac reads
  // Contents/Info.plist.
  NSBundle* layOutBundles() {
    std::filesystem::create_directories(onDisk(ownBundle));
    for (const auto& [path, identifier] : identifiers) {
      std::filesystem::create_directories(onDisk(path));
      std::ofstream(onDisk(path) + "/Info.plist")
          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
          << "<key>CFBundleIdentifier</key><string>" << identifier << "</string></dict></plist>\n";
    }
#if __has_feature(address_sanitizer)
    // GNUstep sets NSBundle up once per process and keeps what it made there out of reach.
    const __lsan::ScopedDisabler setUpOnce;
#endif
    return [NSBundle bundleWithPath:[NSString stringWithUTF8String:onDisk(ownBundle).c_str()]];
  }

 private:
  std::string onDisk(const std::string& path) const { return root_.path() + path; }
  void expectMainThread(const char* end) const {
    if (std::this_thread::get_id() != mainThread_) ADD_FAILURE() << end << " off the main thread";
  }

  TemporaryFolder root_;
  const std::thread::id mainThread_ = std::this_thread::get_id();
};

class MacPoster : public FakePoster {
 public:
  // The frameworks' shared objects serve the newest poster; tests make them one at a time.
  MacPoster() : FakePoster(world_) {
    standin::resetDispatch();
    serveNotificationsWith(&world_);
    serveAppKitWith(&world_, &world_, [this] { world_.deliverLaunchingClick(); });
  }
  ~MacPoster() override {
    standin::resetDispatch();
    serveNotificationsWith(nullptr);
    serveAppKitWith(nullptr, nullptr);
    @autoreleasepool {
      [ownBundle_ release];
    }
  }

  void launch(const Arguments& arguments) override {
    @autoreleasepool {
      ownBundle_ = [world_.layOutBundles() retain];
      workspace_.emplace(ownBundle_);
      notifier_.emplace(servicesWith(application_, center_, *workspace_), settings);
      application_.run({[this] { notifier_->applicationWillFinishLaunching(); },
                        [this, arguments] { notifier_->applicationDidFinishLaunching(arguments); }});
    }
  }

 private:
  MacWorld world_;
  alerts::AppKitApplication application_{[this](int status) { world_.exit(status); }};
  alerts::UserNotificationsCenter center_;
  NSBundle* ownBundle_ = nil;
  std::optional<alerts::AppKitWorkspace> workspace_;
  std::optional<Notifier> notifier_;
};

}  // namespace

std::vector<PosterWiring> posterWirings() {
  return {{"MacAdapters", [] { return std::make_unique<MacPoster>(); }}};
}

}  // namespace halvik::testing
