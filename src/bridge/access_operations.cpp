// SPDX-License-Identifier: MIT
#include <optional>

#include "bridge/access.h"
#include "bridge/failure.h"
#include "bridge/messages.h"
#include "bridge/operations.h"

namespace halvik::bridge {
namespace {

std::optional<EntityType> serviceType(const Json& request) {
  const auto service = request.find("service");
  if (service == request.end() || !service->is_string()) return std::nullopt;
  if (*service == "reminders") return EntityType::reminder;
  if (*service == "calendars") return EntityType::event;
  return std::nullopt;
}

}  // namespace

Json statusOperation(const Json&, BridgeContext& context) {
  return {{"reminders", statusWord(context.store, EntityType::reminder)},
          {"calendars", statusWord(context.store, EntityType::event)}};
}

// Always asks, whatever the current word: the store decides whether the user sees a prompt,
// and a refusal is an answer, not an error.
Json requestOperation(const Json& request, BridgeContext& context) {
  const std::optional<EntityType> type = serviceType(request);
  if (!type) fail(messages::badRequest, messages::service);
  const bool answered = wait(context.timeouts.accessRequest, [&](std::function<void()> done) {
    requestAccess(std::move(done), *type, context.store);
  });
  if (!answered) fail(messages::failed, messages::accessTimedOut);
  return {{"service", request["service"]}, {"status", statusWord(context.store, *type)}};
}

}  // namespace halvik::bridge
