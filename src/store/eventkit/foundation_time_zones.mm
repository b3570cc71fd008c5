#include "store/eventkit/foundation_time_zones.h"

#import <Foundation/Foundation.h>

#include <chrono>

namespace halvik::store {
namespace {

using std::chrono::seconds;

// The zone of this name, or of the name after a vendor prefix ("/example.org/Europe/Berlin"):
// each part after a slash is tried in turn.
NSTimeZone* zoneNamed(const std::string& name) {
  for (std::size_t from = 0; from != std::string::npos;) {
    const std::string candidate = name.substr(from);
    if (!candidate.empty()) {
      NSString* text = [NSString stringWithUTF8String:candidate.c_str()];
      if (NSTimeZone* zone = text == nil ? nil : [NSTimeZone timeZoneWithName:text]) return zone;
    }
    const std::size_t slash = name.find('/', from);
    from = slash == std::string::npos ? slash : slash + 1;
  }
  return nil;
}

seconds offsetAt(NSTimeZone* zone, seconds utc) {
  NSDate* date = [NSDate dateWithTimeIntervalSince1970:static_cast<double>(utc.count())];
  return seconds([zone secondsFromGMTForDate:date]);
}

}  // namespace

// The wall clock read as if it were UTC, then moved by the zone's offset. The offsets a day
// before and a day after bound every transition near the time: a time that fits both
// offsets is shown twice and the earlier moment is taken; a time that fits neither falls in
// a gap and is read with the offset from before the gap, which moves it forward by the
// gap's length.
std::optional<bridge::Moment> FoundationTimeZones::momentAt(const std::string& name,
                                                            const bridge::WallClock& time) const {
  @autoreleasepool {
    NSTimeZone* zone = zoneNamed(name);
    if (zone == nil) return std::nullopt;
    using namespace std::chrono;
    const sys_days date{year_month_day{year(time.year), month(time.month), day(time.day)}};
    const seconds local = (date + hours(time.hour) + minutes(time.minute)).time_since_epoch();
    const seconds before = offsetAt(zone, local - days(1));
    const seconds after = offsetAt(zone, local + days(1));
    const seconds withBefore = local - before;
    const seconds withAfter = local - after;
    const bool fitsBefore = offsetAt(zone, withBefore) == before;
    const bool fitsAfter = offsetAt(zone, withAfter) == after;
    seconds chosen = withBefore;
    if (fitsBefore && fitsAfter) chosen = std::min(withBefore, withAfter);
    else if (fitsAfter) chosen = withAfter;
    return bridge::Moment(duration_cast<microseconds>(chosen));
  }
}

}  // namespace halvik::store
