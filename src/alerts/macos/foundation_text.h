// SPDX-License-Identifier: MIT
#pragma once

#import <Foundation/Foundation.h>

#include <string>

namespace halvik::alerts {

// Our texts come from the command line: UTF-8 without NUL. One that is not UTF-8 cannot name
// a file on the Mac's file systems or come out of the command line's cuts, so it becomes the
// empty text rather than a nil that Foundation's collections refuse.
inline NSString* nsText(const std::string& text) {
  NSString* made = [NSString stringWithUTF8String:text.c_str()];
  return made != nil ? made : @"";
}

inline std::string text(NSString* made) {
  const char* bytes = [made UTF8String];
  return bytes != nullptr ? std::string(bytes) : std::string();
}

}  // namespace halvik::alerts
