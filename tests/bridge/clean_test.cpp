// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "bridge/clean.h"
#include "text/graphemes.h"

namespace halvik::bridge {
namespace {

TEST(Clean, TurnsControlsIntoSpacesTrimsAndCuts) {
  const std::string eAcute = "e\xCC\x81";
  const std::pair<std::optional<std::string>, std::string> table[] = {
      {std::nullopt, ""},
      {" \t\n \r\n ", ""},
      {"one\ttwo", "one two"},
      {"one\r\ntwo", "one  two"},
      {"  keep  inner  runs  ", "keep  inner  runs"},
      {"soft\xC2\xADhyphen", "soft hyphen"},                        // U+00AD is a format char
      {"\xE2\x80\x83wide space\xE2\x80\xA8", "wide space"},         // U+2003, U+2028 trimmed
      {"\xC2\x85next line\xC2\x85", "next line"},                   // U+0085 is a control
      {"a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "a\xF0\x9F\x91\xA8 \xF0\x9F\x91\xA9"},
      {std::string("nul\0inside", 10), "nul inside"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"delete\x7F" "d", "delete d"},                               // DEL is a control too
      {" lead", "lead"},
      {"trail ", "trail"},
      {std::string(300, 'a'), std::string(300, 'a')},
      {std::string(301, 'a'), std::string(300, 'a')},
  };
  for (const auto& [in, out] : table) {
    SCOPED_TRACE(in.value_or("(none)"));
    EXPECT_EQ(clean(in), out);
  }
}

TEST(Clean, CutsTo300CharactersWithoutSplittingOne) {
  const std::string eAcute = "e\xCC\x81";
  std::string long301;
  for (int i = 0; i < 301; ++i) long301 += eAcute;
  const std::string cut = clean(long301);
  EXPECT_EQ(text::countCharacters(cut), 300U);
  EXPECT_EQ(cut.size(), 300 * eAcute.size());
  // The cut comes after the trim: a space just before it stays.
  EXPECT_EQ(clean(std::string(299, 'a') + " b"), std::string(299, 'a') + " ");
}

}  // namespace
}  // namespace halvik::bridge
