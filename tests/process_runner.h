// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace halvik::testing {

struct ProcessResult {
  std::string out, err;
  int exitStatus = -1;  // -1: killed by a signal or still running at the limit
  long peakKilobytes = 0;  // the most memory the program held at once, mapped files included
  bool outputsEnded = false;  // both outputs came to their end before the limit
};

// Runs a program with `input` on its standard input. With `keepInputOpen` the input is not
// closed after it is written, so the program must answer without waiting for its end.
// The program is killed after `limit`, which is a safety net, not a measurement.
inline ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& input,
                                bool keepInputOpen = false,
                                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
    posix_spawn_file_actions_addclose(&actions, fd);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  ProcessResult result;
  if (spawned != 0) return result;
  signal(SIGPIPE, SIG_IGN);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  bool inputOpen = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int openOutputs = 2;
  while (openOutputs > 0 && std::chrono::steady_clock::now() < deadline) {
    if (inputOpen && written == input.size() && !keepInputOpen) {
      close(in[1]);
      inputOpen = false;
    }
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0},
                     {inputOpen && written < input.size() ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 3, 50) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        (i == 0 ? out[0] : err[0]) = -1;
        --openOutputs;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (fds[2].fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR))) {
      const ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EAGAIN) written = input.size();
    }
  }
  result.outputsEnded = openOutputs == 0;
  if (inputOpen) close(in[1]);
  for (int fd : {out[0], err[0]}) if (fd >= 0) close(fd);
  int status = 0;
  if (std::chrono::steady_clock::now() >= deadline) kill(pid, SIGKILL);
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  result.peakKilobytes = usage.ru_maxrss;
  return result;
}

}  // namespace halvik::testing
