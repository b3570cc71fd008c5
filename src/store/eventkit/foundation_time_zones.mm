// SPDX-License-Identifier: MIT
#include "store/eventkit/foundation_time_zones.h"

#import <Foundation/Foundation.h>

#include <chrono>

#include "bridge/wall_time.h"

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

std::optional<bridge::Moment> FoundationTimeZones::momentAt(const std::string& name,
                                                            const bridge::WallClock& time) const {
  @autoreleasepool {
    NSTimeZone* zone = zoneNamed(name);
    if (zone == nil) return std::nullopt;
    using namespace std::chrono;
    const local_days date{year_month_day{year(time.year), month(time.month), day(time.day)}};
    return bridge::momentOfWallTime(date + hours(time.hour) + minutes(time.minute),
                                    [&](sys_seconds at) { return offsetAt(zone, at.time_since_epoch()); });
  }
}

}  // namespace halvik::store
