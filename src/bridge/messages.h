// SPDX-License-Identifier: MIT
#pragma once

// Every error code and message the bridge answers with. The main application matches some of
// them, so they are part of the protocol and never change wording.
namespace halvik::bridge::messages {

// The constants fall into two groups, three short codes and the messages that go with them, and an
// operation passes one of each to `fail`, code first. Both groups have the same type, so the
// compiler does not notice a swapped pair.
inline constexpr const char* badRequest = "bad-request";
inline constexpr const char* failed = "failed";
inline constexpr const char* notFound = "not-found";

// The 64 KB is `maxRequestBytes` in limits.h, 65536 bytes; the two have to agree.
inline constexpr const char* oneRequest = "One request of at most 64 KB";
inline constexpr const char* notJsonObject = "Not a JSON object";
inline constexpr const char* notVersion1 = "Not a request of version 1";
inline constexpr const char* notOperation = "Not an operation of this helper";
inline constexpr const char* service = "service: reminders or calendars";
inline constexpr const char* accessTimedOut = "macOS did not answer in time";
inline constexpr const char* calendarsNotAllowed = "Calendars are not allowed";
inline constexpr const char* remindersNotAllowed = "Reminders are not allowed";
inline constexpr const char* idsSuffix = ": at most 40 ids";
inline constexpr const char* window = "from and to: two moments, at most 31 days apart";
inline constexpr const char* remindersTimedOut = "Reminders did not answer in time";
// Answers a bad id and a `done` that is not a boolean alike, so the caller cannot tell which was
// wrong.
inline constexpr const char* idAndDone = "id and done";
inline constexpr const char* id = "id";
inline constexpr const char* title = "title";
// For a title that is a string but is empty once cleaned; a missing one gets `title`.
inline constexpr const char* needsWords = "A reminder needs words";
inline constexpr const char* dueForAdd = "due: a day, as 2026-11-22";
inline constexpr const char* dueForUpdate = "due: a day, as 2026-11-22, or null";
inline constexpr const char* reminderGone = "That reminder is not there any more";
// Also given for a malformed list id and for a calendar that does not take reminders.
inline constexpr const char* listGone = "That list is not there any more";
inline constexpr const char* noListToAddTo = "Reminders has no list to add to";
inline constexpr const char* changeRefused = "Reminders did not take the change";
inline constexpr const char* newReminderRefused = "Reminders did not take the new reminder";
inline constexpr const char* storeMissing = "The calendar store could not be opened";

}  // namespace halvik::bridge::messages
