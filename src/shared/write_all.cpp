// SPDX-License-Identifier: MIT
#include "shared/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace halvik {

// Calls write repeatedly, each time from the first byte not yet taken.
bool writeAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // Zero is refused too, since retrying it could loop forever.
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace halvik
