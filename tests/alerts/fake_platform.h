// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "alerts/poster.h"

namespace halvik::testing {

using namespace alerts;

// The poster's whole platform in memory, on virtual time: blocks run only when the test
// advances the clock, and every answer of the services is a field the test sets.
class FakePlatform : public Application,
                     public NotificationCenter,
                     public Workspace,
                     public InstalledApplications,
                     public Clock {
 public:
  using Milliseconds = std::chrono::milliseconds;

  // Application
  Milliseconds elapsed{0};
  std::optional<int> exitStatus;
  bool terminated = false;
  std::vector<std::string> events;  // "completion", "terminate", "exit N", "open PATH", "open ID"

  // Notification centre
  NotificationCenterDelegate* delegate = nullptr;
  // A click that starts the poster: the platform hands it to the centre's delegate while the
  // application finishes launching (deliverLaunchingClick); with no delegate by then it is lost.
  std::optional<nlohmann::json> launchingClick;
  std::optional<bool> grantAuthorization = true;  // none: the user never answers
  std::vector<unsigned> authorizationRequests;
  bool addFails = false;
  std::vector<NotificationRequest> added;

  // Workspace and bundles
  std::string ownBundle = "/Applications/Halvik.app/Contents/Helpers/Halvik Alerts.app";
  std::map<std::string, std::string> identifiers{{"/Applications/Halvik.app", "app.test.Halvik"}};
  std::optional<bool> openSucceeds = true;  // none: the workspace never reports back
  std::vector<std::string> opened;

  // Applications the desktop knows by identifier: whether each one starts.
  std::map<std::string, bool> installed;

  // Clock
  double wallClock = 1'800'000'000.0;

  bool ended() const { return exitStatus.has_value() || terminated; }

  // Between "launching will finish" and "launching did finish".
  void deliverLaunchingClick() {
    if (!launchingClick || delegate == nullptr) return;
    delegate->didReceiveResponse({"default", *launchingClick}, [this] { events.push_back("completion"); });
  }

  // Runs every block that falls due within the next `by`, in time order.
  virtual void advance(Milliseconds by) {
    const Milliseconds until = elapsed + by;
    while (!ended() && !queue_.empty() && queue_.begin()->first <= until) {
      auto first = queue_.begin();
      elapsed = first->first;
      Block block = std::move(first->second);
      queue_.erase(first);
      block();
    }
    if (!ended()) elapsed = until;
  }

  void runAfter(Milliseconds delay, Block block) override {
    if (!ended()) queue_.emplace(elapsed + delay, std::move(block));
  }
  void exit(int status) override {
    if (ended()) return;
    exitStatus = status;
    events.push_back("exit " + std::to_string(status));
  }
  void terminate() override {
    if (ended()) return;
    terminated = true;
    events.push_back("terminate");
  }

  void setDelegate(NotificationCenterDelegate& d) override { delegate = &d; }
  void requestAuthorization(unsigned options, std::function<void(bool)> done) override {
    authorizationRequests.push_back(options);
    if (grantAuthorization) done(*grantAuthorization);
  }
  void add(const NotificationRequest& request, std::function<void(bool)> done) override {
    added.push_back(request);
    done(addFails);
  }

  void openApplication(const std::string& path, std::function<void(bool)> done) override {
    opened.push_back(path);
    events.push_back("open " + path);
    if (openSucceeds) done(*openSucceeds);
  }
  std::string ownBundlePath() override { return ownBundle; }
  std::optional<std::string> bundleIdentifier(const std::string& path) override {
    const auto found = identifiers.find(path);
    if (found == identifiers.end()) return std::nullopt;
    return found->second;
  }

  void open(const std::string& identifier, std::function<void(bool)> done) override {
    events.push_back("open " + identifier);
    const auto found = installed.find(identifier);
    done(found != installed.end() && found->second);
  }

  double now() override { return wallClock; }

 private:
  std::multimap<Milliseconds, Block> queue_;
};

// The poster under test: a Notifier wired to a fake platform, either straight to its ports or
// through a platform's own adapters over fakes of that platform's frameworks. The tests read
// and set the same plain data either way, so a field the adapters map wrongly fails them.
class FakePoster {
 public:
  explicit FakePoster(FakePlatform& world) : platform(world) {}
  FakePoster(const FakePoster&) = delete;
  FakePoster& operator=(const FakePoster&) = delete;
  virtual ~FakePoster() = default;

  FakePlatform& platform;

  // The application launches with these arguments: launching will finish, the platform hands
  // over the click that started it, if any, and launching has finished.
  virtual void launch(const Arguments& arguments) = 0;
  // Delivers a click and records when the poster calls its completion.
  void click(const nlohmann::json& userInfo) {
    platform.delegate->didReceiveResponse({"default", userInfo},
                                          [this] { platform.events.push_back("completion"); });
  }

 protected:
  PosterServices servicesWith(Application& application, NotificationCenter& center,
                              Workspace& workspace, InstalledApplications* installed = nullptr) {
    return {application, center, workspace, platform,
            [this] { return "UUID-" + std::to_string(++uuids_); }, [] { return 4242L; }, installed};
  }
  const PosterSettings settings{"app.test.Halvik"};

 private:
  int uuids_ = 0;
};

// One way of wiring the poster; each test program lists the ones it runs the poster's tests
// through.
struct PosterWiring {
  std::string name;
  std::function<std::unique_ptr<FakePoster>()> make;
};
std::vector<PosterWiring> posterWirings();

// The Notifier as a freedesktop desktop wires it: clicks only ever reach the process that
// posted, that process keeps the notification so the launch need not wait, and the main
// application is also found by its identifier.
std::unique_ptr<FakePoster> desktopPoster();

inline void PrintTo(const PosterWiring& wiring, std::ostream* out) { *out << wiring.name; }

}  // namespace halvik::testing
