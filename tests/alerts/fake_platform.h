#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "alerts/poster.h"

namespace halvik::testing {

using namespace alerts;

// The poster's whole platform in memory, on virtual time: blocks run only when the test
// advances the clock, and every answer of the services is a field the test sets.
class FakePlatform : public Application, public NotificationCenter, public Workspace, public Clock {
 public:
  using Milliseconds = std::chrono::milliseconds;

  // Application
  Milliseconds elapsed{0};
  std::optional<int> exitStatus;
  bool terminated = false;
  std::vector<std::string> events;  // "completion", "terminate", "exit N", "open PATH"

  // Notification centre
  NotificationCenterDelegate* delegate = nullptr;
  std::optional<bool> grantAuthorization = true;  // none: the user never answers
  std::vector<unsigned> authorizationRequests;
  bool addFails = false;
  std::vector<NotificationRequest> added;

  // Workspace and bundles
  std::string ownBundle = "/Applications/Halvik.app/Contents/Helpers/Halvik Alerts.app";
  std::map<std::string, std::string> identifiers{{"/Applications/Halvik.app", "app.test.Halvik"}};
  std::optional<bool> openSucceeds = true;  // none: the workspace never reports back
  std::vector<std::string> opened;

  // Clock
  double wallClock = 1'800'000'000.0;

  bool ended() const { return exitStatus.has_value() || terminated; }

  // Runs every block that falls due within the next `by`, in time order.
  void advance(Milliseconds by) {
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

  double now() override { return wallClock; }

 private:
  std::multimap<Milliseconds, Block> queue_;
};

// A Notifier wired to a fake platform, as the poster's main would wire the real one.
struct FakePoster {
  FakePlatform platform;
  int uuids = 0;
  Notifier notifier{{platform, platform, platform, platform,
                     [this] { return "UUID-" + std::to_string(++uuids); }, [] { return 4242L; }},
                    {"app.test.Halvik"}};

  void launch(const Arguments& arguments) { notifier.applicationDidFinishLaunching(arguments); }
  // Delivers a click and records when the poster calls its completion.
  void click(const nlohmann::json& userInfo) {
    platform.delegate->didReceiveResponse({"default", userInfo},
                                          [this] { platform.events.push_back("completion"); });
  }
};

}  // namespace halvik::testing
