// SPDX-License-Identifier: MIT
#include "store/calendar_service/service_queries.h"

#include "store/ical/ical_time.h"

namespace halvik::store {
namespace {

// A string quoted as the service's parser reads it.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A bare quote would end the string and a bare backslash would escape what follows, so both
    // get a backslash: a"b becomes "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string timeOf(bridge::Moment moment) { return "(make-time " + quoted(utcText(moment)) + ")"; }

}  // namespace

std::string openTodosQuery() { return "(not (is-completed?))"; }

std::string todosDoneSinceQuery(bridge::Moment since) {
  // Negating "before" keeps a to-do done exactly at since; is-completed? stands beside it because
  // the negation alone does not ask whether the to-do is done.
  return "(and (is-completed?) (not (completed-before? " + timeOf(since) + ")))";
}

std::string itemsWithUidsQuery(const std::vector<std::string>& uids) {
  std::string query = "(or";
  // Each UID adds one alternative, so the expression grows with the vector; callers do the
  // batching.
  for (const std::string& uid : uids) query += " (uid? " + quoted(uid) + ")";
  return query + ")";
}

std::string occurringQuery(bridge::Moment first, bridge::Moment last) {
  return "(occur-in-time-range? " + timeOf(first) + " " + timeOf(last) + ")";
}

}  // namespace halvik::store
