// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace halvik::store {

// Where a to-do lies in its file, in terms that both the parsed file and its text can tell:
// its identity (the UID as the parser unescapes it, or the file's name without ".ics" for a
// to-do without one) and how many to-dos before it in the same file have that identity.
// Overrides of single occurrences (with a RECURRENCE-ID) are not to-dos of their own here.
struct TodoPlace {
  std::string identity;
  std::string fileStem;
  int occurrence = 0;
};

}  // namespace halvik::store
