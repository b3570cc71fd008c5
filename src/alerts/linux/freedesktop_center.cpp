// SPDX-License-Identifier: MIT
#include "alerts/linux/freedesktop_center.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "alerts/linux/notification_bus.h"
#include "shared/write_all.h"

namespace halvik::alerts {
namespace {

// What the waiting process tells the launch, one byte each.
constexpr char allowed = 'Y';
constexpr char notAllowed = 'N';
constexpr char posted = 'A';
constexpr char refused = 'R';

void closeRange(unsigned first, unsigned last) {
  if (::close_range(first, last, 0) == 0) return;
  // Kernels before 5.9 lack close_range.
  const long open = sysconf(_SC_OPEN_MAX);
  const unsigned end = open > 0 ? static_cast<unsigned>(std::min<long>(open, 1 << 20)) : 1024U;
  for (unsigned fd = first; fd < end && fd <= last; ++fd) ::close(static_cast<int>(fd));
}

std::optional<char> readByte(int fd) {
  char byte = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n == 1) return byte;
    return std::nullopt;
  }
}

std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Closes every descriptor from 3 up but those in `keep` (sorted).
void closeAllBut(std::initializer_list<int> keep) {
  unsigned first = 3;
  for (int fd : keep) {
    if (fd < static_cast<int>(first)) continue;
    if (static_cast<unsigned>(fd) > first) closeRange(first, static_cast<unsigned>(fd) - 1);
    first = static_cast<unsigned>(fd) + 1;
  }
  closeRange(first, ~0U);
}

// The waiting process may live for hours: it must hold nothing of whoever started the launch
// (a caller waiting for the end of a pipe it handed down would hang until a click), nor its
// working folder, and neither may the main application that a click opens from here.
void detachFromLaunch(int fromLaunch, int toLaunch) {
  setsid();
  if (chdir("/") != 0) _exit(0);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd : {0, 1, 2}) dup2(null, fd);
  if (null > 2) close(null);
  closeAllBut({std::min(fromLaunch, toLaunch), std::max(fromLaunch, toLaunch)});
}

NotificationContent contentFrom(const nlohmann::json& sent) {
  NotificationContent content;
  content.title = sent.value("title", "");
  content.subtitle = sent.value("subtitle", "");
  content.body = sent.value("body", "");
  content.defaultSound = sent.value("sound", false);
  const auto userInfo = sent.find("userInfo");
  if (userInfo != sent.end() && userInfo->is_object()) {
    for (auto entry = userInfo->begin(); entry != userInfo->end(); ++entry) {
      if (entry->is_string()) content.userInfo[entry.key()] = entry->get<std::string>();
    }
  }
  return content;
}

// The waiting process, from the fork to its end. Never returns.
[[noreturn]] void waitingProcess(int fromLaunch, int toLaunch, std::chrono::milliseconds lifetime,
                                 const std::string& desktopEntry,
                                 const FreedesktopNotificationCenter::ClickHandler& onClick) {
  detachFromLaunch(fromLaunch, toLaunch);
  std::optional<NotificationBus> bus = NotificationBus::connect();
  writeAll(toLaunch, std::string(1, bus ? allowed : notAllowed));
  if (!bus) _exit(0);
  const nlohmann::json sent = nlohmann::json::from_msgpack(readToEnd(fromLaunch), true, false);
  close(fromLaunch);
  if (!sent.is_object()) _exit(0);  // the launch ended without posting
  const NotificationContent content = contentFrom(sent);
  const bool listening = bus->listen();
  const std::optional<std::uint32_t> id = bus->notify(content, desktopEntry);
  writeAll(toLaunch, std::string(1, id ? posted : refused));
  close(toLaunch);
  // A service that does not announce actions never reports a click: nothing to wait for.
  if (!id || !listening || !bus->reportsClicks()) _exit(0);
  const NotificationBus::Outcome outcome = bus->waitFor(*id, lifetime);
  if (const auto* click = std::get_if<NotificationBus::Clicked>(&outcome)) {
    NotificationResponse response{click->actionKey, nlohmann::json::object()};
    for (const auto& [key, value] : content.userInfo) response.userInfo[key] = value;
    bus.reset();
    onClick(response);
  }
  _exit(0);
}

}  // namespace

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() {
  if (toChild_ >= 0) close(toChild_);
  if (authorizationReader_.joinable()) authorizationReader_.join();
  if (addReader_.joinable()) addReader_.join();
  if (fromChild_ >= 0) close(fromChild_);
}

void FreedesktopNotificationCenter::startWaitingProcess() {
  int down[2], up[2];
  if (pipe2(down, O_CLOEXEC) != 0) return;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(down[1]);
    close(up[0]);
    waitingProcess(down[0], up[1], clickWaitLifetime_, desktopEntry_, onClick_);
  }
  close(down[0]);
  close(up[1]);
  if (pid < 0) {
    close(down[1]);
    close(up[0]);
    return;
  }
  toChild_ = down[1];
  fromChild_ = up[0];
}

void FreedesktopNotificationCenter::requestAuthorization(unsigned, std::function<void(bool)> done) {
  startWaitingProcess();
  if (fromChild_ < 0) {
    done(false);
    return;
  }
  authorizationReader_ = std::thread([this, done = std::move(done)] {
    done(readByte(fromChild_) == allowed);
  });
}

void FreedesktopNotificationCenter::add(const NotificationRequest& request, std::function<void(bool)> done) {
  const nlohmann::json sent{{"identifier", request.identifier},
                            {"title", request.content.title},
                            {"subtitle", request.content.subtitle},
                            {"body", request.content.body},
                            {"sound", request.content.defaultSound},
                            {"userInfo", request.content.userInfo}};
  // A binary form, not JSON text: the keeper path is bytes that name a folder, valid UTF-8 or
  // not, and it must reach the click unchanged. Shown texts were made valid before.
  const std::vector<std::uint8_t> packed = nlohmann::json::to_msgpack(sent);
  const bool handedOver =
      toChild_ >= 0 && writeAll(toChild_, std::string(packed.begin(), packed.end()));
  if (toChild_ >= 0) close(toChild_);
  toChild_ = -1;
  if (!handedOver) {
    done(true);
    return;
  }
  addReader_ = std::thread([this, done = std::move(done)] { done(readByte(fromChild_) != posted); });
}

}  // namespace halvik::alerts
