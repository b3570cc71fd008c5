// SPDX-License-Identifier: MIT
// Stand-in for the platform SDK's CoreGraphics on non-Apple builds; never used on a Mac.
// Declarations only, written from the public documentation, covering the colour calls the
// adapters make: reading a calendar's colour and converting it to sRGB. The tests' fakes
// implement them.
#pragma once

#import <Foundation/Foundation.h>  // CGFloat: GNUstep declares it in NSObjCRuntime.h

#ifdef __cplusplus
extern "C" {
#endif

// Core Foundation is not on Linux: the opaque types these calls take.
typedef const struct __CFString* CFStringRef;
typedef const struct __CFDictionary* CFDictionaryRef;

typedef struct CGColor* CGColorRef;
typedef struct CGColorSpace* CGColorSpaceRef;

typedef int32_t CGColorSpaceModel;
enum {
  kCGColorSpaceModelUnknown = -1,
  kCGColorSpaceModelMonochrome = 0,
  kCGColorSpaceModelRGB = 1,
  kCGColorSpaceModelCMYK = 2,
  kCGColorSpaceModelLab = 3,
  kCGColorSpaceModelDeviceN = 4,
  kCGColorSpaceModelIndexed = 5,
  kCGColorSpaceModelPattern = 6,
  kCGColorSpaceModelXYZ = 7,
};

typedef int32_t CGColorRenderingIntent;
enum {
  kCGRenderingIntentDefault = 0,
  kCGRenderingIntentAbsoluteColorimetric = 1,
  kCGRenderingIntentRelativeColorimetric = 2,
  kCGRenderingIntentPerceptual = 3,
  kCGRenderingIntentSaturation = 4,
};

// Colour space names.
extern const CFStringRef kCGColorSpaceSRGB;
extern const CFStringRef kCGColorSpaceGenericGrayGamma2_2;
extern const CFStringRef kCGColorSpaceGenericCMYK;
extern const CFStringRef kCGColorSpaceDisplayP3;

CGColorSpaceRef _Nullable CGColorSpaceCreateWithName(CFStringRef _Nullable name);
CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef _Nullable space);
void CGColorSpaceRelease(CGColorSpaceRef _Nullable space);

CGColorRef _Nullable CGColorCreate(CGColorSpaceRef _Nullable space,
                                   const CGFloat* _Nullable components);
CGColorRef _Nullable CGColorCreateCopyByMatchingToColorSpace(
    CGColorSpaceRef _Nullable space, CGColorRenderingIntent intent, CGColorRef _Nullable color,
    CFDictionaryRef _Nullable options) __attribute__((availability(macos, introduced = 10.11)));
CGColorSpaceRef _Nullable CGColorGetColorSpace(CGColorRef _Nullable color);
size_t CGColorGetNumberOfComponents(CGColorRef _Nullable color);
const CGFloat* _Nullable CGColorGetComponents(CGColorRef _Nullable color);
void CGColorRelease(CGColorRef _Nullable color);

#ifdef __cplusplus
}
#endif
