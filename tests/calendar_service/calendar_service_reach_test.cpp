// SPDX-License-Identifier: MIT
// How the store finds out that the calendar service is not there: no session bus, a bus on
// which the service is not installed, a registry that does not answer. Each answer comes
// within the store's own time-out, never the bus's 25 s.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <future>

#include "alerts/temporary_folder.h"
#include "bridge/bridge_harness.h"
#include "process_runner.h"
#include "store/calendar_service/calendar_service_store.h"
#include "store/calendar_service/session_bus.h"

namespace halvik::testing {
namespace {

using namespace std::chrono_literals;

// A bus daemon of the test's own, ended by its process id.
class OwnBus {
 public:
  explicit OwnBus(const std::string& config) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string configArgument = "--config-file=" + config;
    char* argv[] = {const_cast<char*>("dbus-daemon"), configArgument.data(), const_cast<char*>("--nofork"),
                    const_cast<char*>("--print-address=1"), nullptr};
    posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char line[512] = {};
    FILE* address = fdopen(out[0], "r");
    if (address != nullptr && std::fgets(line, sizeof line, address) != nullptr) {
      line[std::strcspn(line, "\n")] = '\0';
      bus_.reset(g_dbus_connection_new_for_address_sync(
          line, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr));
    }
    if (address != nullptr) std::fclose(address);
  }
  ~OwnBus() {
    bus_.reset();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  GDBusConnection* get() const { return bus_.get(); }

 private:
  pid_t pid_ = -1;
  store::Owned<GDBusConnection> bus_;
};

TEST(CalendarServiceReach, ARegistryThatIsNotThereOrDoesNotAnswerIsGivenUpOnInTime) {
  const struct {
    const char* bus;
    const char* config;
    bool onBus;
  } table[] = {
      {"a bus without the service", HALVIK_EMPTY_BUS_CONFIG, false},
      {"a registry that never answers", HALVIK_SLOW_REGISTRY_BUS_CONFIG, true},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.bus);
    const OwnBus bus(row.config);
    ASSERT_NE(bus.get(), nullptr);
    EXPECT_EQ(store::nameOnBus(bus.get(), store::registryBusName, 5s), row.onBus);
    auto answered = std::async(std::launch::async, [&] { return store::nameAnswers(bus.get(), store::registryBusName, 200ms); });
    // A safety net well short of the bus's own 25 s, not a measurement.
    ASSERT_EQ(answered.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(answered.get());
  }
}

// Sets variables for the test's length, restoring them after.
class Environment {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(CalendarServiceReach, WithoutASessionBusTheStoreIsRestrictedAndStartsNoBus) {
  TemporaryFolder runtime;
  Environment environment;
  environment.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
  environment.set("XDG_RUNTIME_DIR", runtime.path().c_str());
  environment.set("DISPLAY", ":99");  // GLib would start a bus through an X display
  store::CalendarServiceStore store([] { return store::CalendarService::connect(store::ServiceTimeouts{}); });
  EXPECT_EQ(answer(store, {{"v", 1}, {"op", "status"}}),
            (Json{{"v", 1}, {"ok", true}, {"reminders", "restricted"}, {"calendars", "restricted"}}));
  EXPECT_EQ(answer(store, {{"v", 1}, {"op", "lists"}}),
            (Json{{"v", 1}, {"ok", true}, {"lists", Json::array()}, {"calendars", Json::array()}}));
  EXPECT_EQ(answer(store, {{"v", 1}, {"op", "reminders"}}), errorOf("restricted", "Reminders are not allowed"));
  bridge::Reminder added;
  added.title = "x";
  added.calendarIdentifier = "anything";
  EXPECT_FALSE(store.saveReminder(added));
}

}  // namespace
}  // namespace halvik::testing
