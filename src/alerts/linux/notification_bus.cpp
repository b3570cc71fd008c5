// SPDX-License-Identifier: MIT
#include "alerts/linux/notification_bus.h"

#include <systemd/sd-bus.h>

#include <vector>

namespace halvik::alerts {
namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
constexpr const char* appName = "Halvik";
// The sound theme's name for a plain alert, which is what the default sound means.
constexpr const char* defaultSoundName = "message-new-instant";
constexpr std::uint64_t callTimeoutMicroseconds = 25'000'000;

// Every sd-bus failure ends as "no" here: the poster reports outcomes, never error details.
bool succeeded(int result) { return result >= 0; }

}  // namespace

// What the signal handlers saw, in the order the bus delivered it.
struct NotificationBus::Signals {
  sd_bus_slot* invoked = nullptr;
  sd_bus_slot* closed = nullptr;
  sd_bus_slot* ownerChanged = nullptr;
  std::vector<std::pair<std::uint32_t, std::optional<std::string>>> seen;  // action, or closed
  bool serviceLeft = false;
  ~Signals() {
    sd_bus_slot_unref(invoked);
    sd_bus_slot_unref(closed);
    sd_bus_slot_unref(ownerChanged);
  }
};

std::string escapedMarkup(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::optional<NotificationBus> NotificationBus::connect() {
  sd_bus* bus = nullptr;
  if (!succeeded(sd_bus_open_user(&bus))) return std::nullopt;
  NotificationBus connection(bus);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  const bool answered = succeeded(sd_bus_call_method(bus, service, path, interface, "GetServerInformation",
                                                     &error, &reply, ""));
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  if (!answered) return std::nullopt;
  reply = nullptr;
  if (succeeded(sd_bus_call_method(bus, service, path, interface, "GetCapabilities", &error, &reply, ""))) {
    char** list = nullptr;
    if (succeeded(sd_bus_message_read_strv(reply, &list)) && list != nullptr) {
      for (char** c = list; *c != nullptr; ++c) {
        connection.capabilities_.emplace_back(*c);
        free(*c);
      }
      free(list);
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  return connection;
}

NotificationBus::NotificationBus(sd_bus* bus) : bus_(bus) {}

NotificationBus::NotificationBus(NotificationBus&& other) noexcept
    : bus_(other.bus_), capabilities_(std::move(other.capabilities_)), signals_(std::move(other.signals_)) {
  other.bus_ = nullptr;
}

NotificationBus& NotificationBus::operator=(NotificationBus&& other) noexcept {
  std::swap(bus_, other.bus_);
  std::swap(capabilities_, other.capabilities_);
  std::swap(signals_, other.signals_);
  return *this;
}

NotificationBus::~NotificationBus() {
  signals_.reset();
  if (bus_ != nullptr) sd_bus_flush_close_unref(bus_);
}

bool NotificationBus::hasCapability(const char* capability) const {
  for (const std::string& c : capabilities_) {
    if (c == capability) return true;
  }
  return false;
}

bool NotificationBus::listen() {
  signals_ = std::make_unique<Signals>();
  const auto onInvoked = [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
    std::uint32_t id = 0;
    const char* action = nullptr;
    if (sd_bus_message_read(m, "us", &id, &action) >= 0) {
      static_cast<Signals*>(data)->seen.emplace_back(id, std::string(action ? action : ""));
    }
    return 0;
  };
  const auto onClosed = [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
    std::uint32_t id = 0, reason = 0;
    if (sd_bus_message_read(m, "uu", &id, &reason) >= 0) {
      static_cast<Signals*>(data)->seen.emplace_back(id, std::nullopt);
    }
    return 0;
  };
  // The notification lives in the process that owns the service's name now. Once that one
  // has let the name go (it ended, or another server replaced it), no click can come. A first
  // owner appearing is only the bus starting the service for our own post.
  const auto onOwnerChanged = [](sd_bus_message* m, void* data, sd_bus_error*) -> int {
    const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) >= 0 && oldOwner != nullptr &&
        *oldOwner != '\0') {
      static_cast<Signals*>(data)->serviceLeft = true;
    }
    return 0;
  };
  // Matching on the service's name: the bus delivers only what the service itself sends, so
  // no other client on the bus can fake a click. The owner changes are the bus's own, of
  // that one name only, so the wait is not woken for every other client that comes and goes.
  return succeeded(sd_bus_match_signal(bus_, &signals_->invoked, service, path, interface,
                                       "ActionInvoked", onInvoked, signals_.get())) &&
         succeeded(sd_bus_match_signal(bus_, &signals_->closed, service, path, interface,
                                       "NotificationClosed", onClosed, signals_.get())) &&
         succeeded(sd_bus_add_match(bus_, &signals_->ownerChanged,
                                    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                    "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                    "arg0='org.freedesktop.Notifications'",
                                    onOwnerChanged, signals_.get()));
}

std::optional<std::uint32_t> NotificationBus::notify(const NotificationContent& content,
                                                     const std::string& desktopEntry) {
  std::string body = content.subtitle.empty() ? content.body : content.subtitle + "\n" + content.body;
  if (hasCapability("body-markup")) body = escapedMarkup(body);
  sd_bus_message* call = nullptr;
  if (!succeeded(sd_bus_message_new_method_call(bus_, &call, service, path, interface, "Notify"))) {
    return std::nullopt;
  }
  char* actions[] = {const_cast<char*>("default"), const_cast<char*>("Open"), nullptr};
  bool built = succeeded(sd_bus_message_append(call, "susss", appName, 0U, "", content.title.c_str(), body.c_str())) &&
               succeeded(sd_bus_message_append_strv(call, actions)) &&
               succeeded(sd_bus_message_open_container(call, 'a', "{sv}"));
  if (built && content.defaultSound && hasCapability("sound")) {
    built = succeeded(sd_bus_message_append(call, "{sv}", "sound-name", "s", defaultSoundName));
  }
  if (built && !desktopEntry.empty()) {
    built = succeeded(sd_bus_message_append(call, "{sv}", "desktop-entry", "s", desktopEntry.c_str()));
  }
  built = built && succeeded(sd_bus_message_close_container(call)) &&
          succeeded(sd_bus_message_append(call, "i", -1));
  std::optional<std::uint32_t> id;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  if (built && succeeded(sd_bus_call(bus_, call, callTimeoutMicroseconds, &error, &reply))) {
    std::uint32_t value = 0;
    if (succeeded(sd_bus_message_read(reply, "u", &value))) id = value;
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  return id;
}

NotificationBus::Outcome NotificationBus::waitFor(std::uint32_t id, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (const auto& [seenId, action] : signals_->seen) {
      if (seenId != id) continue;
      if (action) return Clicked{*action};
      return Closed{};
    }
    signals_->seen.clear();
    if (signals_->serviceLeft) return Gone{};
    const int processed = sd_bus_process(bus_, nullptr);
    if (processed < 0) return Gone{};
    if (processed > 0) continue;
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return Gone{};
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(left);
    if (sd_bus_wait(bus_, static_cast<std::uint64_t>(wait.count())) < 0) return Gone{};
  }
}

}  // namespace halvik::alerts
