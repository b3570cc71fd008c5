// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace halvik::testing {

// The status inOwnMountNamespace gives when no mount namespace could be had, as in a
// container without the privilege: a test then has nothing to show.
inline constexpr int noMountNamespace = 77;

// Runs `body` in a child process with a mount namespace of its own, where it may mount what
// it likes without touching the machine's, and gives the child's exit status. The child ends
// with the body, so it reports by its status only.
inline int inOwnMountNamespace(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const bool own = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    _exit(own ? body() : noMountNamespace);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace halvik::testing
