// SPDX-License-Identifier: MIT
#include "bridge/bridge_process.h"

#include <unistd.h>

#include <cerrno>

#include "bridge/request_frame.h"
#include "shared/write_all.h"

namespace {

long readStandardInput(char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, capacity);
    if (count >= 0 || errno != EINTR) return count;
  }
}

// A seekable input (a file) is left just after the request line; a pipe cannot be, and
// what came after the line in the same read is simply never looked at.
void giveBack(std::size_t unread) {
  if (unread > 0) ::lseek(STDIN_FILENO, -static_cast<off_t>(unread), SEEK_CUR);
}

// One write for the whole answer; a pipe may take it in parts, which are sent on in order.
// A failing output is not reported anywhere: there is nowhere left to report it.
void writeStandardOutput(const std::string& text) { halvik::writeAll(STDOUT_FILENO, text); }

}  // namespace

namespace halvik::bridge {

int runBridgeProcess(CalendarStore& store, const TimeZones& zones) {
  const RequestLine line = readRequestLine(readStandardInput, giveBack);
  BridgeContext context{store, zones, {}};
  const WrittenAnswer answer = answerRequest(line, context);
  writeStandardOutput(answer.line);
  return answer.exitStatus;
}

}  // namespace halvik::bridge
