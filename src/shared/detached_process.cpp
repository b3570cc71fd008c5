// SPDX-License-Identifier: MIT
#include "shared/detached_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace halvik {
namespace {

void standardStreamsToNull() {
  const int null = open("/dev/null", O_RDWR);
  if (null < 0) {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) close(fd);
    return;
  }
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
  if (null > STDERR_FILENO) close(null);
}

}  // namespace

void runDetached(const std::function<void()>& work) {
  if (!work) return;
  const pid_t child = fork();
  if (child < 0) {
    work();
    return;
  }
  if (child == 0) {
    // The middle process only starts the one that does the work and ends, so that the work
    // is handed to the system's reaper rather than left as a child of this process.
    setsid();
    // Should that fail, the middle process does the work itself, and this one waits for it.
    if (fork() <= 0) {
      standardStreamsToNull();
      work();
    }
    _exit(0);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace halvik
