// The definition file's line rules: what a line becomes before it is cut, which lines are
// skipped, the records each tag makes, the on/off switch and the errors naming a malformed line.
#include "questionnaire/definition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qm::UIQuestionnaire {
namespace {

// Checks the questionnaire text from single lines up to a whole file. CleanLine is tested alone
// first, then ParseDefinition on short texts, good and malformed, and finally on the definition
// the server ships. A parse returns its records, two switch flags and an error text together, so
// the tests compare these side by side; records read before an error are still there.
TEST(QuestionnaireDefinition, ALineIsTrimmedAndItsDollarsBecomeLineBreaksOrItIsSkipped) {
  // Spaces, tabs, commas and newlines are stripped from the end in any mix: "A\t,\n" loses all
  // three. A line needs at least two characters after that, counted as characters and not bytes,
  // so the three UTF-8 bytes of "あ" are skipped while "あい" is kept.
  struct Case {
    std::string raw;
    std::optional<std::string> clean;
  } cases[] = {
      {"  ラジオボタン/Do you like it?/Yes,No,  ", "ラジオボタン/Do you like it?/Yes,No"},
      {"\t タイトル/A\t,\n", "タイトル/A"},
      {"タイトル/A\r", "タイトル/A\r"},  // a carriage return stays
      {"タイトル/Survey$please", "タイトル/Survey\nplease"},
      {"チェックボックス/see https://example/a/b,c", std::nullopt},  // "//" anywhere
      {"// a note", std::nullopt},
      {"x", std::nullopt},
      {"あ", std::nullopt},  // one character, however many bytes
      {"  , ,", std::nullopt},
      {"あい", "あい"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanLine(c.raw), c.clean) << c.raw;
}

// The expected content of one record; a tag without a subtitle or answers leaves those members
// empty.
struct Want {
  std::string tag, question, subtitle;
  std::vector<std::string> answers;
};

void ExpectRecords(const Definition& d, const std::vector<Want>& want, const std::string& what) {
  // Guards the indexing below. A fatal failure leaves only this helper, so the caller goes on with
  // its next case, which is why the messages carry the name of the case.
  ASSERT_EQ(d.records.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(d.records[i].Tag(), want[i].tag) << what << " record " << i;
    EXPECT_EQ(d.records[i].Question(), want[i].question) << what << " record " << i;
    EXPECT_EQ(d.records[i].SubTitle(), want[i].subtitle) << what << " record " << i;
    EXPECT_EQ(d.records[i].Answers(), want[i].answers) << what << " record " << i;
  }
}

// The text is split into lines before dollars become breaks: "タイトル/Survey$please/first words"
// stays one record whose question holds a newline. The off switch also works inside a longer text,
// as in "今はオフです", and the title read before it is kept.
TEST(QuestionnaireDefinition, EachTagMakesItsRecordAndTheSwitchTurnsItOnOrOff) {
  struct Case {
    std::string what, text;
    std::vector<Want> records;
    bool on, off;
  } cases[] = {
      {"a single-choice line keeps its answers without the trailing comma",
       "  ラジオボタン/Do you like it?/Yes,No,  ",
       {{"ラジオボタン", "Do you like it?", "", {"Yes", "No"}}},
       false,
       false},
      {"the title and the closing line, with and without a subtitle",
       "タイトル/Survey$please/first words\nラスト/Thanks",
       {{"タイトル", "Survey\nplease", "first words", {}}, {"ラスト", "Thanks", "", {}}},
       false,
       false},
      {"a free-text line has one empty answer, other tags are free text with answers",
       "入力スペース/Tell us\n自由/What else?/a,b",
       {{"入力スペース", "Tell us", "", {""}}, {"自由", "What else?", "", {"a", "b"}}},
       false,
       false},
      {"a line with // is skipped even inside a text",
       "チェックボックス/Sites: https://example/x/a,b\nチェックボックス/Q/a",
       {{"チェックボックス", "Q", "", {"a"}}},
       false,
       false},
      {"the switch makes no record and may stand anywhere",
       "タイトル/T\nチェックボックス/Q/a\nアンケート/オン\nラスト/L",
       {{"タイトル", "T", "", {}}, {"チェックボックス", "Q", "", {"a"}}, {"ラスト", "L", "", {}}},
       true,
       false},
      {"only the off switch", "アンケート/オフ", {}, false, true},
      {"the lines after the off switch are never read",
       "タイトル/T\nアンケート/今はオフです\nラジオボタン/Q/a,b\nラスト/L",
       {{"タイトル", "T", "", {}}},
       false,
       true},
  };
  for (const Case& c : cases) {
    const Definition d = ParseDefinition(c.text, "q.txt");
    EXPECT_EQ(d.error, "") << c.what;
    EXPECT_EQ(d.switched_on, c.on) << c.what;
    EXPECT_EQ(d.switched_off, c.off) << c.what;
    ExpectRecords(d, c.records, c.what);
  }
}

TEST(QuestionnaireDefinition, AMalformedLineIsNamedByFileAndLineAndEndsTheParse) {
  struct Case {
    std::string text, error;
    size_t kept;  // records read before the malformed line
  } cases[] = {
      {"タイトル/T\n\n// note\nラジオボタン/No answers\nラスト/L",
       "q.txt:4: the line \"ラジオボタン/No answers\" has no answers", 1},
      {"タイトル", "q.txt:1: the line \"タイトル\" has no text", 0},
      {"タイトル/T\nチェックボックス/Q", "q.txt:2: the line \"チェックボックス/Q\" has no answers",
       1},
      {"アンケート", "q.txt:1: the line \"アンケート\" has no text", 0},
  };
  for (const Case& c : cases) {
    const Definition d = ParseDefinition(c.text, "q.txt");
    // Compares only the beginning, so the error may go on after the expected text; a shorter error
    // still fails.
    EXPECT_EQ(d.error.substr(0, c.error.size()), c.error) << c.text;
    EXPECT_EQ(d.records.size(), c.kept) << c.text;
    EXPECT_FALSE(d.switched_on) << c.text;
  }
}

TEST(QuestionnaireDefinition, TheServersDefinitionIsAGoodQuestionnaireInBothLanguages) {
  std::ifstream in(std::string(QM_SERVER_DATA_DIR) + "/tovelkar/questionnaire.txt");
  std::stringstream text;
  // A file that cannot be opened adds nothing to the stream, so that failure shows in the checks
  // below and not here.
  text << in.rdbuf();
  const Definition d = ParseDefinition(text.str(), "tovelkar/questionnaire.txt");
  ASSERT_EQ(d.error, "");
  EXPECT_TRUE(d.switched_on);
  // Fatal because front() and back() need a record to exist.
  ASSERT_GE(d.records.size(), 3u);
  // The switch line makes no record, so the title comes first among the records wherever the
  // switch stands in the file.
  EXPECT_EQ(d.records.front().Tag(), kTitleTag);
  EXPECT_EQ(d.records.back().Tag(), kLastTag);
  for (const LineData& r : d.records) {
    // English, a line break, then Japanese.
    EXPECT_NE(r.Question().find('\n'), std::string::npos) << r.Question();
    // Empty answers are passed over because a free-text record holds a single empty one, which has
    // no two languages to separate.
    for (const std::string& a : r.Answers())
      if (!a.empty()) {
        EXPECT_NE(a.find('\n'), std::string::npos) << a;
      }
  }
  // These three lookups make sure the shipped file uses each kind of question, free text, single
  // choice and checkboxes, at least once.
  EXPECT_NE(FindRecord(d.records, kInputSpaceTag), nullptr);
  EXPECT_NE(FindRecord(d.records, kRadioButtonTag), nullptr);
  EXPECT_NE(FindRecord(d.records, kCheckBoxTag), nullptr);
}

}  // namespace
}  // namespace qm::UIQuestionnaire
