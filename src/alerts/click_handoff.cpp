// SPDX-License-Identifier: MIT
#include <filesystem>

#include "alerts/click_file.h"
#include "alerts/poster.h"

namespace halvik::alerts {
namespace {

std::optional<std::string> textEntry(const nlohmann::json& userInfo, const char* key) {
  if (!userInfo.is_object()) return std::nullopt;
  const auto found = userInfo.find(key);
  if (found == userInfo.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

// Any response counts as a click, whatever the action. The file comes first, so it is in
// place before the main application is asked to open; the main application is opened even
// when no file could be written. A main application that does not hold the poster's bundle
// is opened through the desktop, where it has a way to find one.
void Notifier::didReceiveResponse(const NotificationResponse& response,
                                  std::function<void()> completion) {
  writeClickFileFor(response);
  if (const std::optional<std::string> app = halvikApp()) {
    services_.workspace.openApplication(
        *app, [this, completion = std::move(completion)](bool) mutable { endOnMainQueue(std::move(completion)); });
    return;
  }
  if (services_.installedApplications != nullptr) {
    services_.installedApplications->open(
        settings_.halvikIdentifier,
        [this, completion = std::move(completion)](bool) mutable { endOnMainQueue(std::move(completion)); });
    return;
  }
  completion();
  services_.application.terminate();
}

// Whatever the opening reported, and on whichever thread it did.
void Notifier::endOnMainQueue(std::function<void()> completion) {
  services_.application.runAfter(std::chrono::milliseconds(0), [this, completion = std::move(completion)] {
    completion();
    services_.application.terminate();
  });
}

void Notifier::writeClickFileFor(const NotificationResponse& response) {
  const auto thread = textEntry(response.userInfo, "thread");
  if (!thread || !isThreadId(*thread)) return;
  const auto keeper = textEntry(response.userInfo, "keeper");
  if (!keeper || !isKeeperFolder(*keeper)) return;
  writeClickFile(*keeper, clickFileText(*thread, services_.clock.now()),
                 static_cast<pid_t>(services_.processId()));
}

std::optional<std::string> Notifier::halvikApp() {
  std::string own = services_.workspace.ownBundlePath();
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  std::filesystem::path location(own);
  for (int i = 0; i < 3; ++i) location = location.parent_path();
  if (location.extension() != ".app") return std::nullopt;
  const auto identifier = services_.workspace.bundleIdentifier(location.string());
  if (!identifier || *identifier != settings_.halvikIdentifier) return std::nullopt;
  return location.string();
}

}  // namespace halvik::alerts
