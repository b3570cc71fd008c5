// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace halvik {

// A random (version 4) UUID in upper-case text form, 36 characters.
std::string randomUuid();

}  // namespace halvik
