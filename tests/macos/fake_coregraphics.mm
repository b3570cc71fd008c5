// SPDX-License-Identifier: MIT
// The colour calls of the stand-in CoreGraphics, for tests. Colour spaces are known by name;
// converting into sRGB works from sRGB and from grey only, so a colour in any other space
// shows what the adapter does when the platform cannot convert.
#include <CoreGraphics/CoreGraphics.h>

#include <cstring>
#include <vector>

struct __CFString {
  const char* name;
};

namespace {

const __CFString srgbName{"sRGB"};
const __CFString greyName{"GenericGrayGamma2_2"};
const __CFString cmykName{"GenericCMYK"};
const __CFString displayP3Name{"DisplayP3"};

}  // namespace

const CFStringRef kCGColorSpaceSRGB = &srgbName;
const CFStringRef kCGColorSpaceGenericGrayGamma2_2 = &greyName;
const CFStringRef kCGColorSpaceGenericCMYK = &cmykName;
const CFStringRef kCGColorSpaceDisplayP3 = &displayP3Name;

struct CGColorSpace {
  CFStringRef name;
  CGColorSpaceModel model;
  size_t colourComponents;
  int references = 1;
};

struct CGColor {
  CGColorSpaceRef space;
  std::vector<CGFloat> components;  // with alpha last
};

namespace {

CGColorSpaceRef retained(CGColorSpaceRef space) {
  if (space != nullptr) ++space->references;
  return space;
}

}  // namespace

CGColorSpaceRef CGColorSpaceCreateWithName(CFStringRef name) {
  if (name == kCGColorSpaceSRGB || name == kCGColorSpaceDisplayP3) {
    return new CGColorSpace{name, kCGColorSpaceModelRGB, 3};
  }
  if (name == kCGColorSpaceGenericGrayGamma2_2) return new CGColorSpace{name, kCGColorSpaceModelMonochrome, 1};
  if (name == kCGColorSpaceGenericCMYK) return new CGColorSpace{name, kCGColorSpaceModelCMYK, 4};
  return nullptr;
}

CGColorSpaceModel CGColorSpaceGetModel(CGColorSpaceRef space) {
  return space == nullptr ? kCGColorSpaceModelUnknown : space->model;
}

void CGColorSpaceRelease(CGColorSpaceRef space) {
  if (space != nullptr && --space->references == 0) delete space;
}

CGColorRef CGColorCreate(CGColorSpaceRef space, const CGFloat* components) {
  if (space == nullptr || components == nullptr) return nullptr;
  return new CGColor{retained(space),
                     std::vector<CGFloat>(components, components + space->colourComponents + 1)};
}

CGColorRef CGColorCreateCopyByMatchingToColorSpace(CGColorSpaceRef space, CGColorRenderingIntent,
                                                   CGColorRef color, CFDictionaryRef) {
  if (space == nullptr || color == nullptr || space->name != kCGColorSpaceSRGB) return nullptr;
  const std::vector<CGFloat>& c = color->components;
  if (color->space->name == kCGColorSpaceSRGB) return new CGColor{retained(space), c};
  if (color->space->model == kCGColorSpaceModelMonochrome) {
    return new CGColor{retained(space), {c[0], c[0], c[0], c[1]}};
  }
  return nullptr;
}

CGColorSpaceRef CGColorGetColorSpace(CGColorRef color) {
  return color == nullptr ? nullptr : color->space;
}

size_t CGColorGetNumberOfComponents(CGColorRef color) {
  return color == nullptr ? 0 : color->components.size();
}

const CGFloat* CGColorGetComponents(CGColorRef color) {
  return color == nullptr ? nullptr : color->components.data();
}

void CGColorRelease(CGColorRef color) {
  if (color == nullptr) return;
  CGColorSpaceRelease(color->space);
  delete color;
}
