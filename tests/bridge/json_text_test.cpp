// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>

#include "bridge/json_text.h"

namespace halvik::bridge {
namespace {

using Json = nlohmann::json;

// What answers were always written as: the JSON library's compact text with every '/'
// escaped, or nothing when it refuses a string that is not UTF-8.
std::optional<std::string> libraryText(const Json& value) {
  std::string text;
  try {
    text = value.dump(-1, ' ', false, Json::error_handler_t::strict);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  std::string out;
  for (char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

class RandomValues {
 public:
  explicit RandomValues(unsigned seed) : random_(seed) {}

  Json value(int depth) {
    switch (pick(depth > 0 ? 8 : 6)) {
      case 0: return nullptr;
      case 1: return pick(2) == 1;
      case 2: return static_cast<std::int64_t>(random_()) - (1LL << 31);
      case 3: return static_cast<std::uint64_t>(random_()) << 20;
      case 4: return static_cast<double>(random_()) / 7.0;
      case 5: return text();
      case 6: {
        Json array = Json::array();
        for (int i = pick(4); i > 0; --i) array.push_back(value(depth - 1));
        return array;
      }
      default: {
        Json object = Json::object();
        for (int i = pick(4); i > 0; --i) object[text()] = value(depth - 1);
        return object;
      }
    }
  }

 private:
  int pick(int count) { return static_cast<int>(random_() % static_cast<unsigned>(count)); }

  // Mostly ASCII, with the bytes that need escapes, well-formed multi-byte characters, and
  // now and then a byte sequence that is not UTF-8 (a lone continuation, a surrogate, an
  // over-long form, a cut-off character).
  std::string text() {
    static const char* const pieces[] = {
        "a", "Z", " ", "/", "\\", "\"", "\n", "\r", "\t", "\b", "\f", "\x01", "\x1F", "\x7F",
        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x91\xA8", "\xEF\xBF\xBD", "http://x/y", "<\\/",
        "\x80", "\xED\xA0\x80", "\xC0\xAF", "\xE2\x82", "\xF4\x90\x80\x80"};
    constexpr int wellFormed = 20;
    std::string out;
    for (int i = pick(6); i > 0; --i) {
      const bool broken = pick(40) == 0;
      out += pieces[broken ? wellFormed + pick(5) : pick(wellFormed)];
    }
    if (pick(9) == 0) out += std::string(1, '\0');
    return out;
  }

  std::mt19937 random_;
};

TEST(CompactJsonText, WritesWhatTheLibraryWroteWithSlashesEscaped) {
  RandomValues values(20261216);
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    const Json value = values.value(3);
    const std::optional<std::string> expected = libraryText(value);
    if (!expected) ++refused;
    ASSERT_EQ(compactJsonText(value), expected) << i;
  }
  EXPECT_GT(refused, 100);  // the text that is not UTF-8 was exercised
}

TEST(CompactJsonText, EscapesAsAnswersAlwaysHaveBeen) {
  const std::pair<Json, std::string> table[] = {
      {Json{{"url", "https://a/b"}}, R"({"url":"https:\/\/a\/b"})"},
      {Json{{"t", "tab\tnul" + std::string(1, '\0') + "\x1F\x7F"}},
       "{\"t\":\"tab\\tnul\\u0000\\u001f\x7F\"}"},
      {Json{{"q", "\"\\"}}, R"({"q":"\"\\"})"},
      {Json{{"e", "\xC3\xA9"}, {"a", Json::array({1, -2, true, nullptr})}},
       "{\"a\":[1,-2,true,null],\"e\":\"\xC3\xA9\"}"},
  };
  for (const auto& [value, text] : table) EXPECT_EQ(compactJsonText(value), text);
  EXPECT_EQ(compactJsonText(Json{{"bad", "\xED\xA0\x80"}}), std::nullopt);
  EXPECT_EQ(compactJsonText(Json{{"a", writtenJson("[{\"x\":1}]")}, {"b", 2}}), R"({"a":[{"x":1}],"b":2})");
  EXPECT_EQ(compactJsonText(Json{{"a", writtenJson(std::nullopt)}}), std::nullopt);
  EXPECT_EQ(compactJsonText(Json{{"\xFF", 1}}), std::nullopt);
}

}  // namespace
}  // namespace halvik::bridge
