// SPDX-License-Identifier: MIT
#pragma once

namespace halvik {

// Points the process's standard error at /dev/null for the rest of its life. The programs
// promise never to write there, and that must hold for the libraries they load too (libical
// reports some malformed files there on its own, and a platform framework may log). Called
// first thing in main. Under the sanitizers their reports still go where standard error
// went, so that a test can see them.
void silenceStandardError();

// Lets go of where standard error went, which the sanitizers' reports keep: a process that
// outlives this one must not hold it, or whoever reads it would wait for that process too.
// Its reports then go to its own standard error.
void releaseStandardErrorCopy();

}  // namespace halvik
