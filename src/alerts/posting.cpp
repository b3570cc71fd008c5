// SPDX-License-Identifier: MIT
#include "alerts/poster.h"

namespace halvik::alerts {

void Notifier::applicationDidFinishLaunching(const Arguments& arguments) {
  services_.center.setDelegate(*this);
  if (arguments.size() >= 2 && arguments[1] == "post") {
    post(arguments);
    return;
  }
  services_.application.runAfter(settings_.clickLaunchLifetime,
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
        if (!granted) {
          services_.application.exit(exitNotAllowed);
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

unsigned Notifier::willPresentNotification() { return presentationBanner | presentationSound; }

}  // namespace halvik::alerts
