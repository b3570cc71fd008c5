// SPDX-License-Identifier: MIT
#include "alerts/poster.h"

namespace halvik::alerts {

void Notifier::applicationWillFinishLaunching() { services_.center.setDelegate(*this); }

void Notifier::applicationDidFinishLaunching(const Arguments& arguments) {
  if (arguments.size() >= 2 && arguments[1] == "post") {
    post(arguments);
    return;
  }
  if (!settings_.clickLaunchLifetime) {
    services_.application.exit(exitBadCommandLine);
    return;
  }
  services_.application.runAfter(*settings_.clickLaunchLifetime,
                                 [this] { services_.application.terminate(); });
}

void Notifier::post(const Arguments& arguments) {
  const std::optional<PostRequest> request = readPostRequest(arguments);
  if (!request) {
    services_.application.exit(exitBadCommandLine);
    return;
  }
  NotificationContent content{request->title, request->subtitle, request->body, true,
                              {{"thread", request->thread}, {"keeper", request->keeper}}};
  services_.center.requestAuthorization(
      authorizationSound | authorizationAlert,
      [this, content = std::move(content)](bool granted) mutable {
        // The answer comes on the centre's queue; the process ends on the main queue only.
        if (!granted) {
          services_.application.runAfter(std::chrono::milliseconds(0),
                                         [this] { services_.application.exit(exitNotAllowed); });
          return;
        }
        addNotification(std::move(content));
      });
}

void Notifier::addNotification(NotificationContent content) {
  const NotificationRequest request{services_.randomUuid(), std::move(content)};
  services_.center.add(request, [this](bool failed) {
    services_.application.runAfter(settings_.exitDelay, [this, failed] {
      services_.application.exit(failed ? exitRefused : exitPosted);
    });
  });
}

// Shown as a banner, and kept in Notification Center: a notification shown while the poster
// runs must still be there to click once it has ended.
unsigned Notifier::willPresentNotification() {
  return presentationBanner | presentationList | presentationSound;
}

}  // namespace halvik::alerts
