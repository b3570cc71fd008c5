// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace halvik::store {

// The lines of an item file that reading its events and to-dos uses, byte for byte and in
// their order, each with its folded continuations: every BEGIN and END, and the properties
// the items and the zone definitions are read from. The rest (descriptions, attendees,
// attachments, X- properties) is left out before the file is parsed: libical takes some
// microseconds for every property it parses, and a file inside every bound may hold
// hundreds of thousands of short ones. What the parser makes of the lines kept does not
// depend on the lines left out, so items read the same either way.
//
// Only for reading: changing a file patches its whole text (see todo_text.h).
std::string usedLines(std::string_view text);

}  // namespace halvik::store
