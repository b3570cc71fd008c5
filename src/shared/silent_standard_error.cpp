// SPDX-License-Identifier: MIT
#include "shared/silent_standard_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define HALVIK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HALVIK_SANITIZED 1
#endif
#endif
#ifdef HALVIK_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace halvik {
namespace {

[[maybe_unused]] int reports = -1;

}  // namespace

void silenceStandardError() {
#ifdef HALVIK_SANITIZED
  reports = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (reports >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(reports)));
#endif
  // Opened where standard error was closed, or where standard input or output was, the
  // handle stays there: nothing the process opens later may take those numbers.
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || null == STDERR_FILENO) return;
  dup2(null, STDERR_FILENO);
  if (null > STDERR_FILENO) close(null);
}

void releaseStandardErrorCopy() {
#ifdef HALVIK_SANITIZED
  if (reports < 0) return;
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(STDERR_FILENO)));
  close(reports);
  reports = -1;
#endif
}

}  // namespace halvik
