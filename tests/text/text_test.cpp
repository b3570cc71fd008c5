// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "text/graphemes.h"
#include "text/valid_utf8.h"

namespace halvik::text {
namespace {

// Checks the two text helpers on raw bytes: repairing ill-formed UTF-8, and counting and cutting
// by the characters a reader sees. In the repair, a sequence cut short becomes one replacement, so
// E2 82 gives one. Bytes that cannot begin a valid sequence together are replaced singly: A0 may
// not follow ED, so ED A0 80 gives three.
TEST(ValidUtf8, ReplacesEachMaximalIllFormedSubsequenceOnce) {
  const std::string fffd(replacementCharacter);
  struct Case {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"well-formed stays", "a\xC3\xA9\xF0\x9F\x98\x80", "a\xC3\xA9\xF0\x9F\x98\x80"},
      {"lone continuation byte", "a\x80z", "a" + fffd + "z"},
      {"truncated three-byte sequence is one replacement", "\xE2\x82z", fffd + "z"},
      {"overlong encoding of '/'", "\xC0\xAF", fffd + fffd},
      {"surrogate half", "\xED\xA0\x80", fffd + fffd + fffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"truncated at the end", "ok\xF0\x9F\x98", "ok" + fffd},
      {"NUL is well-formed", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toValidUtf8(c.in), c.out);
    // The repaired text must itself pass the validity check, whatever went in.
    EXPECT_TRUE(isValidUtf8(toValidUtf8(c.in)));
  }
  EXPECT_FALSE(isValidUtf8("\xC3"));
}

TEST(Graphemes, CountAndCutOnUserPerceivedCharacters) {
  // A flag is two regional indicators. Three flags in a row are six of them with nothing between,
  // so they have to be paired from the start: a cut at 2 keeps four.
  const std::string flagFr = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";
  const std::string flagDe = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
  const std::string thumbsDark = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBF";  // with skin tone modifier
  // Three emoji and two joiners, 18 bytes in all, that count as one character.
  const std::string family =                                        // man ZWJ woman ZWJ girl
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  const std::string eAcute = "e\xCC\x81";  // e with a combining acute accent
  struct Case {
    const char* name;
    std::string text;
    std::size_t count;
    // Given in characters, not bytes; it may exceed the count, and then the whole text is kept.
    std::size_t cut;
    std::string expectedCut;
  } cases[] = {
      {"ascii", "abcdef", 6, 3, "abc"},
      {"regional indicator pairs stay whole", flagFr + flagDe + flagFr, 3, 2, flagFr + flagDe},
      {"emoji with modifier", thumbsDark + thumbsDark, 2, 1, thumbsDark},
      {"zero width joiner sequence", family + "x", 2, 1, family},
      {"combining mark", eAcute + eAcute + "x", 3, 2, eAcute + eAcute},
      {"CR LF is one character", "a\r\nb", 3, 2, "a\r\n"},
      {"cut beyond the end keeps everything", "ab", 2, 80, "ab"},
      {"empty", "", 0, 5, ""},
      {"cut to nothing", "abc", 3, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(countCharacters(c.text), c.count);
    EXPECT_EQ(firstCharacters(c.text, c.cut), c.expectedCut);
  }
}

}  // namespace
}  // namespace halvik::text
