// The questionnaire's definition file as records: one line per record, "TAG/TEXT/EXTRA", with
// "$" for a line break, "//" lines skipped and the アンケート line switching it on or off. A pure
// parser: it reads text and names the line of a malformed one; it fetches and shows nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::UIQuestionnaire {

// The line kinds of the file.
inline constexpr std::string_view kTitleTag = "タイトル";
inline constexpr std::string_view kLastTag = "ラスト";
inline constexpr std::string_view kSwitchTag = "アンケート";
inline constexpr std::string_view kCheckBoxTag = "チェックボックス";
inline constexpr std::string_view kRadioButtonTag = "ラジオボタン";
inline constexpr std::string_view kInputSpaceTag = "入力スペース";
// In the switch line's text: the questionnaire is off.
inline constexpr std::string_view kOffWord = "オフ";

// One record: a title or closing line (with its subtitle), or a question (with its answers).
class LineData {
 public:
  LineData(std::string tag, std::string question, std::vector<std::string> answers)
      : tag_(std::move(tag)), question_(std::move(question)), answers_(std::move(answers)) {}
  LineData(std::string tag, std::string question, std::string subtitle)
      : tag_(std::move(tag)), question_(std::move(question)), subtitle_(std::move(subtitle)) {}

  const std::string& Tag() const { return tag_; }
  const std::string& Question() const { return question_; }
  const std::string& SubTitle() const { return subtitle_; }
  std::vector<std::string> Answers() const { return answers_; }

 private:
  std::string tag_, question_, subtitle_;
  std::vector<std::string> answers_;
};

struct Definition {
  std::vector<LineData> records;  // in file order
  bool switched_on = false;       // an アンケート line without オフ was read
  bool switched_off = false;  // an アンケート line with オフ: the lines after it were not read
  // Empty when the text parsed; else "NAME:LINE: what" for the first malformed line (records
  // hold what came before it).
  std::string error;
};

// One line as the parser sees it before it is cut into fields: leading spaces and tabs gone,
// trailing line feeds, spaces, commas and tabs gone (a carriage return stays), "$" turned into
// line feeds. Null when the line is skipped ("//" anywhere, or shorter than two characters).
std::optional<std::string> CleanLine(std::string_view raw);

// Parses the whole file. `name` is how errors name it ("tovelkar/questionnaire.txt").
Definition ParseDefinition(std::string_view text, std::string_view name);

// The first record whose tag is `tag`, or null.
const LineData* FindRecord(const std::vector<LineData>& records, std::string_view tag);

}  // namespace qm::UIQuestionnaire
