// Text events and string tables per language, and the problems of text files.
#include <gmock/gmock.h>

#include "loader_fixture.h"

namespace qm::test {
namespace {

using ::testing::HasSubstr;

// Writes small content folders through the fixture, loads them with a ContentLibrary for one
// language, and checks either the loaded texts or the problems. Load reports what is wrong inside
// the chosen language's files. CheckAll repeats those problems and adds the places where another
// language does not match. Build turns a scene's "@key" labels into the strings of the language
// the library was made with, so one scene file serves both languages here.
TEST_F(LoaderFixture, TextsAndStringsComeFromTheChosenLanguage) {
  content.Write("text/en/a.yaml",
                "events:\n  Intro:\n"
                "    - {character: Sister, situation: Single_Left, face: sis_smile, "
                "text_position: 1, text_color: \"#FF0000\", text: \"Hi\\nthere\",\n"
                "       tags: [{target: box, tag_code: Gimmic_01}]}\n"
                "    - End\n    - {character: System, text: Two}\n    - {character: End}\n"
                "strings:\n  loc.0: Station\n");
  content.Write("text/ja/a.yaml",
                "events:\n  Intro:\n    - {character: Sister, text: やあ}\n    - End\n"
                "    - {character: System, text: 二}\n    - End\nstrings:\n  loc.0: 駅\n");
  content.Write("scenes/S.yaml",
                "scene: S\nobjects:\n  - name: L\n    label: {text: \"@loc.0\"}\n");
  // Both passes read the same folder; the language given to the library alone decides which text
  // directory supplies the event and the string.
  for (const auto& [lang, first, station] :
       {std::tuple{"en", "Hi\nthere", "Station"}, std::tuple{"ja", "やあ", "駅"}}) {
    ContentLibrary lib(registry, content.path(), lang);
    Problems out;
    ASSERT_TRUE(lib.Load(out)) << Join(out);
    const TextEvent* ev = lib.FindText("Intro");
    ASSERT_NE(ev, nullptr);
    // Two texts and two Ends. The bare `End` and `{character: End}` both become a parameter whose
    // character is End, so the list keeps them at indexes 1 and 3.
    ASSERT_EQ(ev->parameters.size(), 4u);
    EXPECT_EQ(ev->parameters[0].text, first);
    EXPECT_EQ(ev->parameters[1].character, SelectCharacter::End);
    EXPECT_EQ(ev->parameters[3].character, SelectCharacter::End);
    EXPECT_EQ(lib.strings().at("loc.0"), station);
    auto s = lib.Build(engine, "S", out);
    ASSERT_NE(s, nullptr) << Join(out);
    EXPECT_EQ(s->Find("L")->Get<Label>()->text, station);
    // Nothing to report, because the two languages have the same event, the same string key and
    // their Ends at the same indexes.
    EXPECT_TRUE(lib.CheckAll().empty()) << Join(lib.CheckAll());
  }
  ContentLibrary en(registry, content.path(), "en");
  Problems out;
  en.Load(out);
  const TextParameter& p = en.FindText("Intro")->parameters[0];
  EXPECT_EQ(p.situation, SelectSituation::Single_Left);
  EXPECT_EQ(p.face, "sis_smile");
  EXPECT_EQ(p.text_position, 1);
  // The hex colour has no alpha digits and comes out opaque: FF becomes 1, 00 becomes 0, and alpha
  // is 1.
  EXPECT_EQ(p.text_color, (Color{1, 0, 0, 1}));
  ASSERT_EQ(p.tags.size(), 1u);
  EXPECT_EQ(p.tags[0].target, "box");
  EXPECT_EQ(p.tags[0].tag_code, "Gimmic_01");
}

struct TextCase {
  const char* what;
  std::string text;  // of text/en/t.yaml
  int line;
  // Must appear in the message of the same problem that has the expected file and line.
  std::string name;
};

// Lines count from 1 over the whole text. In the first row `events:` is 1, `Ev:` 2, the first text
// 3 and its End 4, so the text with no End after it is on 5. The syntax row is reported on 3, one
// past its last written line, since the open list is missed only when the input ends.
const std::vector<TextCase> kTextCases = {
    {"missing End after the last text",
     "events:\n  Ev:\n    - {character: System, text: a}\n    - End\n    - {character: System, "
     "text: b}\n",
     5, "Ev"},
    {"unknown character", "events:\n  Ev:\n    - {character: Stranger, text: a}\n    - End\n", 3,
     "Stranger"},
    {"unknown situation",
     "events:\n  Ev:\n    - {character: System, situation: Floating, text: a}\n    - End\n", 3,
     "Floating"},
    {"unknown entry key", "events:\n  Ev:\n    - {character: System, txt: a}\n    - End\n", 3,
     "txt"},
    {"entry without character", "events:\n  Ev:\n    - {text: a}\n    - End\n", 3, "character"},
    {"End with no text", "events:\n  Ev:\n    - End\n", 3, "Ev"},
    {"bad text position",
     "events:\n  Ev:\n    - {character: System, text_position: 5}\n    - End\n", 3,
     "text_position"},
    {"bad tag", "events:\n  Ev:\n    - {character: System, tags: [{target: x}]}\n    - End\n", 3,
     "tag"},
    {"string that is no text", "strings:\n  k: [1, 2]\n", 2, "k"},
    {"unknown top key", "event:\n  Ev: []\n", 1, "event"},
    {"yaml syntax", "events:\n  Ev: [\n", 3, "YAML"},
};

// Joins the fixture's folder and registry with a TextCase parameter, so each row runs as its own
// test on fresh content.
class BrokenText : public LoaderFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(BrokenText, IsAProblemWithFileLineAndName) {
  const TextCase& c = GetParam();
  content.Write("text/en/t.yaml", c.text);
  ContentLibrary lib(registry, content.path(), "en");
  Problems out;
  EXPECT_FALSE(lib.Load(out));
  // File, line and name have to match in one and the same problem; further problems beside it do
  // not fail the test.
  bool found = false;
  for (const Problem& p : out)
    found |= p.file == "text/en/t.yaml" && p.line == c.line &&
             p.message.find(c.name) != std::string::npos;
  EXPECT_TRUE(found) << "want line " << c.line << " naming '" << c.name << "', got:\n" << Join(out);
  EXPECT_EQ(lib.CheckAll().size(), out.size()) << "CheckAll includes what Load found";
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenText, ::testing::ValuesIn(kTextCases), [](const auto& info) {
  std::string n = info.param.what;
  // Test names may hold letters, digits and underscores only, so "yaml syntax" becomes
  // yaml_syntax. Two descriptions that differ just in punctuation would give the same name, which
  // gtest rejects.
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(LoaderFixture, EventDefinedInTwoFilesNamesBoth) {
  content.Write("text/en/a.yaml", "events:\n  Ev:\n    - {character: System}\n    - End\n");
  content.Write("text/en/b.yaml", "events:\n  Ev:\n    - {character: System}\n    - End\n");
  ContentLibrary lib(registry, content.path(), "en");
  Problems out;
  EXPECT_FALSE(lib.Load(out));
  // The problem stands at the later file, b, and points back to the definition in a.
  EXPECT_THAT(Join(out), HasSubstr("text/en/b.yaml:2: text event 'Ev' is defined twice (also in "
                                   "text/en/a.yaml:2)"));
}

TEST_F(LoaderFixture, MissingLanguageIsAProblem) {
  ContentLibrary lib(registry, content.path(), "fr");
  Problems out;
  EXPECT_FALSE(lib.Load(out));
  EXPECT_THAT(Join(out), HasSubstr("'fr'"));
}

TEST_F(LoaderFixture, CheckAllFindsTranslationsThatDoNotMatch) {
  content.Write("text/en/a.yaml",
                "events:\n  Ev:\n    - {character: System}\n    - End\n    - {character: System}\n"
                "    - End\n  Only:\n    - {character: System}\n    - End\nstrings:\n  k: K\n");
  content.Write("text/ja/a.yaml",
                "events:\n  Ev:\n    - {character: System}\n    - {character: System}\n"
                "    - End\n");
  // Each language is well formed by itself, so Load succeeds; the differences show only when
  // CheckAll compares them.
  ContentLibrary lib(registry, content.path(), "en");
  Problems out;
  ASSERT_TRUE(lib.Load(out)) << Join(out);
  const std::string all = Join(lib.CheckAll());
  // The English Ends are at indexes 1 and 3, the Japanese one at index 2. A mismatch is placed in
  // the translation, but an event with no translation is placed where it is defined.
  EXPECT_THAT(all, HasSubstr("text/ja/a.yaml:2: text event 'Ev' has its End entries elsewhere"));
  EXPECT_THAT(all, HasSubstr("text/en/a.yaml:7: text event 'Only' has no ja translation"));
  EXPECT_THAT(all, HasSubstr("string 'k' has no ja translation"));
}

}  // namespace
}  // namespace qm::test
