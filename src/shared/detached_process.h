// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

namespace halvik {

// Runs `work` in a process of its own that outlives this one, and returns as soon as it is
// started, without waiting for it: the caller must end soon after (as the bridge does once its
// answer is out), so that the system's reaper adopts the process and no zombie is left
// behind. It runs in a session of its own, at a lower priority. Its standard input,
// output and error are /dev/null, so a pipe on this process's output reads as ended once
// this process ends, while the work goes on. Only the calling thread lives on in it, so
// `work` must need no other thread and no lock another thread may hold. When no process can
// be started, `work` runs here before this returns. Nothing happens for empty `work`.
void runDetached(const std::function<void()>& work);

}  // namespace halvik
