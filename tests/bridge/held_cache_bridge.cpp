// SPDX-License-Identifier: MIT
// The shipped bridge, except that the work it leaves for after its answer first waits for
// the file named by HALVIK_HOLD to be unlocked: a test holds it to see what the main
// application sees while the cache is still being written.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bridge/bridge_process.h"
#include "shared/detached_process.h"
#include "shared/silent_standard_error.h"
#include "store/default_store.h"

namespace {

void waitUntilUnlocked(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  flock(fd, LOCK_SH);
  close(fd);
}

}  // namespace

int main() {
  halvik::silenceStandardError();
  auto store = halvik::store::makeDefaultStore();
  auto zones = halvik::store::makeDefaultTimeZones();
  const int status = halvik::bridge::runBridgeProcess(*store, *zones);
  auto work = halvik::store::takeWorkAfterAnswer();
  const char* hold = std::getenv("HALVIK_HOLD");
  if (work && hold != nullptr) {
    work = [work, hold = std::string(hold)] {
      waitUntilUnlocked(hold);
      work();
    };
  }
  halvik::runDetached(work);
  std::_Exit(status);
}
