// SPDX-License-Identifier: MIT
#include "shared/detached_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "shared/silent_standard_error.h"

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
  if (child > 0) return;
  // The caller ends right after this returns, and the system's reaper adopts the child then:
  // waiting for a middle process to start it and end would only keep the caller waiting for
  // the scheduler on a busy machine. A session of its own keeps it out of whatever is done to
  // the caller's process group, and it gives way to work someone waits for.
  setsid();
  setpriority(PRIO_PROCESS, 0, 10);
  standardStreamsToNull();
  releaseStandardErrorCopy();
  work();
  _exit(0);
}

}  // namespace halvik
