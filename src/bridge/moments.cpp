// SPDX-License-Identifier: MIT
#include "bridge/moments.h"

#include <cstdio>
#include <ctime>

#include "text/graphemes.h"

namespace halvik::bridge {
namespace {

using namespace std::chrono;

// Moments are read from text and written back to it here. Scanner walks a text once from left to
// right, and the parser chains its readers with ||, so the order of the calls is the format
// itself; ranges and zone are applied after that. The writers go the other way and fill a template
// of zeros from the right end of each field. Scanner keeps a reference, so the text must outlive
// it.
class Scanner {
 public:
  explicit Scanner(const std::string& text) : text_(text) {}
  // After a failure the place may have moved past some digits and `value` holds a partial number,
  // so callers give up at the first false instead of trying another reader.
  bool digits(std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = 0; i < count; ++i, ++at_) {
      if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return false;
      value = value * 10 + (text_[at_] - '0');
    }
    return true;
  }
  // Moves on only when the character matches, which lets `oneOf` try its second choice at the same
  // place.
  bool literal(char c) { return at_ < text_.size() && text_[at_] == c ? (++at_, true) : false; }
  bool oneOf(char a, char b) { return literal(a) || literal(b); }
  bool atEnd() const { return at_ == text_.size(); }
  // Fraction digits as microseconds; further digits are read and dropped.
  bool fraction(long long& micros) {
    micros = 0;
    std::size_t count = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      if (count < 6) micros = micros * 10 + (text_[at_] - '0');
      ++count;
      ++at_;
    }
    // Scales a short fraction up to six digits: ".25" is read as 25 with a count of 2, and four
    // more steps make it 250000. A longer one such as ".1234567" is already 123456 and stays so.
    for (std::size_t i = count; i < 6; ++i) micros *= 10;
    return count > 0;
  }

 private:
  const std::string& text_;
  std::size_t at_ = 0;
};

// The offset is local time minus UTC: "+01:30" gives 90 minutes and "-05:00" gives -300. No value
// means that no valid zone was found, which differs from an offset of zero.
std::optional<minutes> zoneOffset(Scanner& scan) {
  if (scan.oneOf('Z', 'z')) return minutes(0);
  int sign = 0;
  if (scan.literal('+')) sign = 1;
  else if (scan.literal('-')) sign = -1;
  else return std::nullopt;
  int hh = 0, mm = 0;
  if (!scan.digits(2, hh) || !scan.literal(':') || !scan.digits(2, mm)) return std::nullopt;
  if (hh > 23 || mm > 59) return std::nullopt;
  return minutes(sign * (hh * 60 + mm));
}

// Writes the value's decimal digits so that the last one stands just before `end`, over the
// zeros already there.
void putDigits(std::string& text, std::size_t end, unsigned value) {
  // A value of 0 writes nothing and leaves the template's zeros; 7 with `end` 7 fills only
  // text[6], giving "07". The value must not have more digits than its field, or it would
  // overwrite the separator before it.
  for (std::size_t at = end; value > 0; value /= 10) text[--at] = static_cast<char>('0' + value % 10);
}

// Years outside 0000 to 9999 take as many digits and the sign they need.
std::string isoOutFormatted(const year_month_day& ymd, const hh_mm_ss<seconds>& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace

std::optional<Moment> parseInternetDateTime(const std::string& text) {
  Scanner scan(text);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!scan.digits(4, y) || !scan.literal('-') || !scan.digits(2, mo) || !scan.literal('-') ||
      !scan.digits(2, d) || !scan.oneOf('T', 't') || !scan.digits(2, h) || !scan.literal(':') ||
      !scan.digits(2, mi) || !scan.literal(':') || !scan.digits(2, s)) {
    return std::nullopt;
  }
  long long micros = 0;
  // A '.' must be followed by at least one digit; without a '.' the fraction stays 0.
  if (scan.literal('.') && !scan.fraction(micros)) return std::nullopt;
  const std::optional<minutes> offset = zoneOffset(scan);
  if (!offset || !scan.atEnd()) return std::nullopt;
  const year_month_day day{year(y), month(static_cast<unsigned>(mo)),
                           std::chrono::day(static_cast<unsigned>(d))};
  // ok() refuses days that the month lacks, such as 2026-02-30. A seconds field of 60 is refused
  // too, so leap seconds cannot be read.
  if (!day.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  const Moment local = sys_days(day) + hours(h) + minutes(mi) + seconds(s) + microseconds(micros);
  // The offset is taken away to reach UTC: 09:30 at +01:00 becomes 08:30.
  return local - *offset;
}

std::optional<Moment> date(const std::string& key, const Json& request) {
  const auto value = request.find(key);
  if (value == request.end() || !value->is_string()) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (text::countCharacters(text) > 40) return std::nullopt;
  return parseInternetDateTime(text);
}

std::string isoOut(Moment moment) {
  // floor goes towards the past even before 1970, so a quarter second before the epoch becomes
  // 23:59:59 of the day before and the time of day is never negative.
  const sys_seconds whole = floor<seconds>(moment);
  const sys_days day = floor<days>(whole);
  const year_month_day ymd(day);
  const hh_mm_ss<seconds> time(whole - day);
  const int year = static_cast<int>(ymd.year());
  if (year < 0 || year > 9999) return isoOutFormatted(ymd, time);
  // Written by hand: an answer holds two of these for each of up to 500 events.
  std::string text = "0000-00-00T00:00:00Z";
  // Each number is the index just past its field in the template: 4 is the first '-', 7 the
  // second, 10 the 'T'.
  putDigits(text, 4, static_cast<unsigned>(year));
  putDigits(text, 7, static_cast<unsigned>(ymd.month()));
  putDigits(text, 10, static_cast<unsigned>(ymd.day()));
  putDigits(text, 13, static_cast<unsigned>(time.hours().count()));
  putDigits(text, 16, static_cast<unsigned>(time.minutes().count()));
  putDigits(text, 19, static_cast<unsigned>(time.seconds().count()));
  return text;
}

std::string dayFormat(Moment moment) {
  const auto seconds = static_cast<std::time_t>(floor<std::chrono::seconds>(moment).time_since_epoch().count());
  std::tm local{};
  // localtime_r fills the caller's own tm, so no static buffer is shared between threads. Its
  // years count from 1900 and its months from 0, hence the additions below.
  localtime_r(&seconds, &local);
  const int year = local.tm_year + 1900;
  if (year < 0 || year > 9999) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, local.tm_mon + 1, local.tm_mday);
    return text;
  }
  // Written by hand, as isoOut is: a reminders answer may hold 500 of these.
  std::string text = "0000-00-00";
  putDigits(text, 4, static_cast<unsigned>(year));
  putDigits(text, 7, static_cast<unsigned>(local.tm_mon + 1));
  putDigits(text, 10, static_cast<unsigned>(local.tm_mday));
  return text;
}

}  // namespace halvik::bridge
