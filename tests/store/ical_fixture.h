// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "alerts/temporary_folder.h"
#include "store/vdir/ical_store.h"
#include "store/zones/ical_time_zones.h"

namespace halvik::testing {

// A wall-clock time as a file states it, to the second.
inline icaltimetype icalTimeOf(std::chrono::local_seconds wall) {
  using namespace std::chrono;
  // Rounding down, not towards zero, keeps the time of day from 0 to 86399 seconds even before
  // 1970: one second before the epoch is 23:59:59 on 31 December 1969.
  const local_days date = floor<days>(wall);
  const year_month_day ymd(date);
  const hh_mm_ss<seconds> clock(wall - date);
  // The null time has no zone and is not a date, so with the fields filled in it is a floating
  // time; a caller that wants UTC or a named zone has to set it.
  icaltimetype t = icaltime_null_time();
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(clock.hours().count());
  t.minute = static_cast<int>(clock.minutes().count());
  t.second = static_cast<int>(clock.seconds().count());
  return t;
}

// A store root in a temporary folder with one event calendar "work" and one reminder list
// "home", both of full access.
class IcalFolder {
 public:
  IcalFolder() {
    std::filesystem::create_directories(calendars() + "/work");
    std::filesystem::create_directories(reminders() + "/home");
    // The modes are set outright because those of new folders depend on the umask, and tests
    // compare the exact bits.
    chmod(calendars().c_str(), 0700);
    chmod(reminders().c_str(), 0700);
  }
  std::string root() const { return folder_.path(); }
  std::string calendars() const { return folder_ / "calendars"; }
  std::string reminders() const { return folder_ / "reminders"; }
  std::string write(const std::string& path, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string event(const std::string& name, const std::string& body) const {
    return write(calendars() + "/work/" + name, wrap(body));
  }
  std::string todo(const std::string& name, const std::string& body) const {
    return write(reminders() + "/home/" + name, wrap(body));
  }
  // The body must end in its own CRLF, or END:VCALENDAR would run on from its last line.
  static std::string wrap(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
  }

 private:
  TemporaryFolder folder_;
};

}  // namespace halvik::testing
