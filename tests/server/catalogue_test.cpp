// The shipped answers (server/data) to every request the game makes, each in the form the game
// reads it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/server_fixture.h"

namespace qm::server {
namespace {

using Json = nlohmann::json;

// Keeps empty pieces: "a,,b" gives "a", "" and "b", a trailing separator adds a last empty piece,
// and an empty text gives one empty piece. The result therefore holds at least one element, and
// the tests below use these empty pieces to notice stray commas and newlines.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(by, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The parameter is unsigned char because std::isalpha is undefined for negative values, which
// UTF-8 bytes would become as a signed char.
bool HasAsciiLetter(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalpha(c) != 0; });
}
// In UTF-8, every byte of a multi-byte character is 0x80 or higher, so a single hit proves that
// the text leaves ASCII. It stands in for "has a Japanese part", though an accented letter or a
// curly quote would count as well.
bool HasNonAscii(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x80; });
}

// The length a post on the short-message network counts: CJK and other wide characters two.
size_t WeightedLength(const std::string& utf8) {
  size_t length = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Without the cast, bytes from 0x80 up are negative where char is signed, and the comparison
    // with 0xE0 below would fail.
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    // Only lead bytes get here, so a character is counted once. "aあ" is 61 E3 81 82: 1 for the
    // letter, 2 for the E3, nothing for the other two, which makes 3. Two-byte characters start
    // below 0xE0 and count one.
    length += c >= 0xE0 ? 2 : 1;       // three- and four-byte characters are wide
  }
  return length;
}

// Starts a server on the shipped data before each test, so the tests share no server, log or
// stored requests.
class CatalogueTest : public ServerTest {
 protected:
  void SetUp() override {
    // Has to run before Boot, which hands the server the state folder and log path set here.
    ServerTest::SetUp();
    Boot();
  }
  // `file` is relative to the data root and must not begin with a slash, because joining an
  // absolute path would discard the root. A file that cannot be read comes back as an empty
  // string.
  std::string Shipped(const std::string& file) { return Slurp(kShippedData / file); }
  // `path` goes without its leading slash and is placed under /velmarisk/. Each call connects with
  // a new client.
  httplib::Result Share(const std::string& path, const Form& form) {
    return PostForm("/velmarisk/" + path, form);
  }
};

// Sends each row and compares the answer byte for byte with a file of the folder the server reads.
// Rewording a data file therefore does not break this test; what it pins down is which file
// answers which request, and under which content type.
TEST_F(CatalogueTest, EveryRequestOfTheGameGetsItsAnswerWithItsExactBodyAndType) {
  struct Case {
    std::string request;
    std::string target;
    Form form;  // non-empty: a form POST
    // The expected file, relative to the data root. Its name can carry form fields: type=twitter
    // with com=3 expects "str.php.com=3.type=twitter", with com first although the form sends type
    // first. The type=line row expects the file for com=3 alone.
    std::string file;
    // Compared as a whole, so the charset part counts too.
    std::string type;
  };
  const std::string text = "text/plain; charset=utf-8";
  const std::vector<Case> cases = {
      {"boot request",
       "/app/quenmora/init.php?installsend=1&os=android&version=1.1.0&bundle=com.example."
       "quenmora&lang=Japanese",
       {},
       "app/quenmora/init.php",
       "application/json"},
      {"boot request, later starts",
       "/app/quenmora/init.php?installsend=9&os=android&version=1.1.0&bundle=com.example."
       "quenmora&lang=English",
       {},
       "app/quenmora/init.php",
       "application/json"},
      {"in-house promotion page",
       "/app/orvoads.php?appid=com.example.quenmora&version=1.1.0&os=Android",
       {},
       "app/orvoads.php",
       "text/html; charset=utf-8"},
      {"the promotion page's picture",
       "/app/orvoads/festival.svg",
       {},
       "app/orvoads/festival.svg",
       "image/svg+xml"},
      {"stage-clear log",
       "/api/escape/appli_log.php",
       {{"hash", "Y29va2ll"}, {"os", "android"}, {"aid", "12345"}, {"clearstage", "1"}},
       "api/escape/appli_log.php",
       text},
      {"generic GET report",
       "/api/escape/appli_log.php?hash=Y29va2ll&os=android&aid=12345&x=a b",
       {},
       "api/escape/appli_log.php",
       text},
      {"player data summary",
       "/api/escape/member_check.php",
       {{"d", "myHash=000000000000&os=android&version=100"}},
       "api/escape/member_check.php",
       text},
      {"player data summary, as fields",
       "/api/escape/member_check.php",
       {{"myHash", "000000000000"}, {"os", "android"}},
       "api/escape/member_check.php",
       text},
      {"server check",
       "/velmarisk/init_and.php?version=100",
       {},
       "velmarisk/init_and.php",
       "application/xml"},
      {"app data report",
       "/api/escape/appli_data.php?mode=goal&key=Goal3&count=1",
       {},
       "api/escape/appli_data.php",
       text},
      {"JSON file list",
       "/velmarisk/json/jsoncheck.php?version=100&os=android",
       {},
       "velmarisk/json/jsoncheck.php",
       text},
      {"ad-code version",
       "/velmarisk/json/adcheck.php?version=100&os=android",
       {},
       "velmarisk/json/adcheck.php",
       text},
      {"ad JSON file",
       "/velmarisk/json/bannertag.json",
       {},
       "velmarisk/json/bannertag.json",
       "application/json"},
      {"ad JSON file",
       "/velmarisk/json/webview.json",
       {},
       "velmarisk/json/webview.json",
       "application/json"},
      {"questionnaire definition",
       "/tovelkar/questionnaire.txt",
       {},
       "tovelkar/questionnaire.txt",
       text},
      {"questionnaire answers",
       "/tovelkar/answer.php",
       {{"answer", "0,1&1,0,1&good"}, {"os", "android"}, {"version", "100"}},
       "tovelkar/answer.php",
       text},
      {"share text for the short-message network",
       "/velmarisk/share/str.php",
       {{"type", "twitter"}, {"com", "3"}},
       "velmarisk/share/str.php.com=3.type=twitter",
       text},
      {"share text for the messenger",
       "/velmarisk/share/str.php",
       {{"type", "line"}, {"com", "3"}},
       "velmarisk/share/str.php.com=3",
       text},
      {"plain share text",
       "/velmarisk/share/str.php",
       {{"com", "3"}},
       "velmarisk/share/str.php.com=3",
       text},
      {"older share endpoint",
       "/velmarisk/twitter/str.php",
       {{"type", "twitter"}, {"com", "1"}},
       "velmarisk/twitter/str.php",
       text},
      {"older share endpoint",
       "/velmarisk/line/str.php",
       {{"type", "line"}, {"com", "1"}},
       "velmarisk/line/str.php",
       text},
  };
  auto client = Client();
  // Goes out with each GET, also where text, HTML or a picture is expected, so the type of an
  // answer must not follow these headers.
  const httplib::Headers json_headers = {{"Content-Type", "application/json"},
                                         {"Accepted", "application/json"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request + ": " + c.target);
    // An empty form selects a GET, so this table cannot express a POST without fields.
    auto res = c.form.empty()
                   ? client->Get(c.target, json_headers)
                   : client->Post(c.target, FormBody(c.form), "application/x-www-form-urlencoded");
    // A failed connection leaves no response to dereference, so the test has to stop here.
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, Shipped(c.file));
    // Slurp returns an empty string for a missing file, which would equal an empty answer. This
    // check keeps such a pair from passing.
    EXPECT_FALSE(res->body.empty());
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
  }
}

// The members are JSON strings even where they hold numbers. The name set is compared exactly, so
// a member added to the data file must be added here too, and then to the group whose value rule
// fits it.
TEST_F(CatalogueTest, TheBootAnswerHoldsEverySwitchAndLimitAsAText) {
  auto res = Client()->Get("/app/quenmora/init.php?installsend=1&os=android");
  ASSERT_TRUE(res);
  const Json answer = Json::parse(res->body);
  ASSERT_TRUE(answer.is_object());
  const std::set<std::string> members = {"apply",
                                         "attribution",
                                         "jisha_webview",
                                         "pause_limit_secound",
                                         "menu_limit_secound",
                                         "menu_limit_count",
                                         "ads_kidou"};
  std::set<std::string> got;
  for (const auto& [key, value] : answer.items()) {
    SCOPED_TRACE(key);
    got.insert(key);
    // Fatal because the loops below convert the values to std::string, which throws for a number
    // or a boolean.
    ASSERT_TRUE(value.is_string());
  }
  EXPECT_EQ(got, members);
  for (const char* key : {"apply", "attribution", "jisha_webview"}) {
    SCOPED_TRACE(key);
    const std::string value = answer[key];
    EXPECT_TRUE(value == "0" || value == "1") << value;
  }
  for (const char* key : {"pause_limit_secound", "menu_limit_secound"}) {
    SCOPED_TRACE(key);
    const std::string value = answer[key];
    // std::stod stops at the first character it cannot use and reports how many it read. "30s"
    // would give 30 with `used` 2 against a size of 3, and fail. Fractions such as "1.5" pass;
    // zero does not.
    size_t used = 0;
    EXPECT_GT(std::stod(value, &used), 0.0);
    EXPECT_EQ(used, value.size());
  }
  // Counts are digits only, without sign or decimal point; zero is allowed. regex_match has to
  // cover the whole value, so "5 " fails.
  for (const char* key : {"menu_limit_count", "ads_kidou"}) {
    SCOPED_TRACE(key);
    const std::string value = answer[key];
    EXPECT_TRUE(std::regex_match(value, std::regex("[0-9]+"))) << value;
  }
}

// Follows the chain of requests: the version number, then the comma-separated list of names, then
// one JSON file per name. A file must have exactly one of two member sets, and the list must cover
// both.
TEST_F(CatalogueTest, TheAdVersionAndTheFileListNameFilesOfTheTwoRecordForms) {
  auto client = Client();
  auto version = client->Get("/velmarisk/json/adcheck.php?version=100&os=android");
  ASSERT_TRUE(version);
  // A decimal integer, 1 or more so that a first start downloads the files.
  ASSERT_TRUE(std::regex_match(version->body, std::regex("[1-9][0-9]*"))) << version->body;

  auto list = client->Get("/velmarisk/json/jsoncheck.php?version=100&os=android");
  ASSERT_TRUE(list);
  const std::vector<std::string> names = Split(list->body, ',');
  std::set<std::string> forms;
  for (const auto& name : names) {
    SCOPED_TRACE("\"" + name + "\"");
    // A trailing comma in the list yields an empty name and a trailing newline stays attached to
    // the last one; both fail here before a request is built from them. The quotes in the trace
    // make such names visible.
    ASSERT_TRUE(std::regex_match(name, std::regex("[A-Za-z0-9_-]+")));
    auto file =
        client->Get("/velmarisk/json/" + name + ".json",
                    {{"Content-Type", "application/json"}, {"Accepted", "application/json"}});
    ASSERT_TRUE(file);
    ASSERT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Type"), "application/json");
    const Json doc = Json::parse(file->body);
    ASSERT_TRUE(doc.is_object());
    // The complete set of member names decides the form. A file with one list missing or one too
    // many matches neither branch and is reported as a failure.
    std::set<std::string> keys;
    for (const auto& [key, value] : doc.items()) keys.insert(key);
    // Counted over the four lists of a file together: a single list may be empty, but not all of
    // them.
    size_t entries = 0;
    if (keys == std::set<std::string>{"tops", "bottoms", "upbottoms", "rectans"}) {
      forms.insert("banner tags");
      for (const auto& [key, value] : doc.items()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(value.is_array());
        for (const auto& tag : value) {
          // The type test comes first because get<std::string>() throws on anything that is not a
          // string.
          EXPECT_TRUE(tag.is_string() && !tag.get<std::string>().empty()) << tag;
          ++entries;
        }
      }
    } else if (keys == std::set<std::string>{"topbanners", "bottombanners", "up_bottombanners",
                                             "rectangles"}) {
      forms.insert("web-view banners");
      for (const auto& [key, value] : doc.items()) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(value.is_array());
        for (const auto& banner : value) {
          SCOPED_TRACE(banner.dump());
          ASSERT_TRUE(banner.is_object());
          // "calltag" and the three numbers below make four, so any further member fails.
          EXPECT_EQ(banner.size(), 4u);
          // The null default turns a missing member into a failed check instead of an exception.
          EXPECT_TRUE(banner.value("calltag", Json()).is_string());
          // Highest allowed values, inclusive, with 0 as the lowest: "size" may be 0, 1, 2 or 3.
          const std::pair<const char*, int> ranges[] = {{"point", 4}, {"size", 3}, {"type", 11}};
          for (const auto& [field, top] : ranges) {
            const Json v = banner.value(field, Json());
            // Refuses a missing member, the string "1" and the float 1.0 before get<int>() is
            // used.
            ASSERT_TRUE(v.is_number_integer()) << field;
            EXPECT_GE(v.get<int>(), 0) << field;
            EXPECT_LE(v.get<int>(), top) << field;
          }
          ++entries;
        }
      }
    } else {
      ADD_FAILURE() << "neither banner tags nor web-view banners: " << file->body;
    }
    EXPECT_GT(entries, 0u);
  }
  EXPECT_EQ(forms, (std::set<std::string>{"banner tags", "web-view banners"}));
}

// One record of the questionnaire definition as the game cuts it.
struct Line {
  // Counts from 1 and includes skipped lines, so a failure message points at the line in the data
  // file.
  int number;
  // Holds the tag first, then its text, then, for some tags, a third field with answers or
  // wording.
  std::vector<std::string> fields;
};

// The definition's lines as the game reads them: trimmed, "$" made a line break, lines with
// "//" or shorter than two characters skipped, fields cut at "/".
std::vector<Line> QuestionnaireLines(const std::string& text) {
  std::vector<Line> lines;
  int number = 0;
  for (std::string line : Split(text, '\n')) {
    ++number;
    // For a line of blanks the search returns npos, and erasing that many characters empties the
    // line; the size check below then skips it.
    line.erase(0, line.find_first_not_of(" \t"));
    // Commas are trimmed along with blanks, so "a,b, " becomes "a,b" and no empty last answer
    // arises. A carriage return is not in this set and would survive.
    const size_t last = line.find_last_not_of("\n ,\t");
    line.erase(last == std::string::npos ? 0 : last + 1);
    // Done after the text was split into lines, so the new breaks stay inside their record, and
    // after trimming, so a "$" at the end of a line remains as a break.
    std::replace(line.begin(), line.end(), '$', '\n');
    // "//" anywhere drops the whole line, not just the rest of it, so an empty middle field or a
    // web address in the text makes a record vanish. The size is in bytes: a single Japanese
    // character takes three and is kept.
    if (line.find("//") != std::string::npos || line.size() < 2) continue;
    lines.push_back({number, Split(line, '/')});
  }
  return lines;
}

// Checks the records one by one, then their order: one switch line anywhere, the title record
// first, the closing record last, and the questions in between.
TEST_F(CatalogueTest, TheQuestionnaireFollowsTheDefinitionRulesInBothLanguages) {
  auto res = Client()->Get("/tovelkar/questionnaire.txt");
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  // A carriage return would stay in every text.
  EXPECT_EQ(res->body.find('\r'), std::string::npos);
  const std::vector<Line> lines = QuestionnaireLines(res->body);

  std::vector<Line> records;  // everything but the switch
  int switches = 0;
  std::map<std::string, int> kinds;
  for (const auto& line : lines) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    // Fatal because fields[1] is read below for each tag.
    ASSERT_GE(line.fields.size(), 2u) << "a line needs its text";
    const std::string& tag = line.fields[0];
    if (tag == "アンケート") {
      ++switches;
      EXPECT_EQ(line.fields[1].find("オフ"), std::string::npos) << "switched off";
      // The switch stays out of `records`, so it may stand before the title without upsetting the
      // order checks.
      continue;
    }
    records.push_back(line);
    const std::string& question = line.fields[1];
    EXPECT_TRUE(HasAsciiLetter(question) && HasNonAscii(question)) << question;
    // The break comes from a "$" in the file: "Good?$良い?" is read as two lines.
    EXPECT_NE(question.find('\n'), std::string::npos) << "English, then Japanese: " << question;
    if (tag == "チェックボックス" || tag == "ラジオボタン") {
      ++kinds[tag];
      // Tag, question, answers. "ラジオボタン/Good?$良い?/Yes はい,No いいえ" gives three fields, and the last
      // one splits into two answers. A slash inside the wording would add a field and fail.
      ASSERT_EQ(line.fields.size(), 3u);
      const std::vector<std::string> answers = Split(line.fields[2], ',');
      EXPECT_GE(answers.size(), 2u);
      for (const auto& answer : answers) {
        // Each answer carries both languages, which also fails an empty answer left by a doubled
        // comma.
        EXPECT_TRUE(HasAsciiLetter(answer) && HasNonAscii(answer)) << "\"" << answer << "\"";
      }
    } else if (tag == "入力スペース") {
      ++kinds[tag];
      EXPECT_EQ(line.fields.size(), 2u);
    } else if (tag == "タイトル" || tag == "ラスト") {
      ASSERT_EQ(line.fields.size(), 3u) << "the wording";
      EXPECT_TRUE(HasAsciiLetter(line.fields[2]) && HasNonAscii(line.fields[2]));
    } else {
      ADD_FAILURE() << "an unknown tag: " << tag;
    }
  }
  EXPECT_EQ(switches, 1);
  // Title, closing record and at least one question. It must hold before front() and back() are
  // used, which need a non-empty vector.
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front().fields[0], "タイトル");
  EXPECT_EQ(records.back().fields[0], "ラスト");
  // Covers the records between first and last; neither tag may appear there a second time.
  for (size_t i = 1; i + 1 < records.size(); ++i) {
    EXPECT_NE(records[i].fields[0], "タイトル") << "line " << records[i].number;
    EXPECT_NE(records[i].fields[0], "ラスト") << "line " << records[i].number;
  }
  EXPECT_GE(kinds["ラジオボタン"], 2);
  EXPECT_GE(kinds["チェックボックス"], 2);
  EXPECT_GE(kinds["入力スペース"], 1);
}

// For com 0 to 9, compares the three variants of the share text with the shipped files and with
// one another, then checks the fallback for a number outside that range.
TEST_F(CatalogueTest, EveryShareTextNumberHasItsOwnTextForEachNetwork) {
  std::set<std::string> plain_texts;
  for (int com = 0; com <= 9; ++com) {
    SCOPED_TRACE("com " + std::to_string(com));
    const std::string number = std::to_string(com);
    auto tweet = Share("share/str.php", {{"type", "twitter"}, {"com", number}});
    auto line = Share("share/str.php", {{"type", "line"}, {"com", number}});
    auto plain = Share("share/str.php", {{"com", number}});
    ASSERT_TRUE(tweet && line && plain);
    EXPECT_EQ(tweet->body, Shipped("velmarisk/share/str.php.com=" + number + ".type=twitter"));
    EXPECT_EQ(plain->body, Shipped("velmarisk/share/str.php.com=" + number));
    // The messenger has no wording of its own: its type must lead to the same text as no type at
    // all.
    EXPECT_EQ(line->body, plain->body);
    plain_texts.insert(plain->body);

    // English, then Japanese; the short-message text adds its hashtags and fits in a post.
    const std::vector<std::string> lines = Split(plain->body, '\n');
    // A newline at the end of the file would produce a third, empty piece and fail here. Fatal
    // because lines[1] is read below.
    ASSERT_EQ(lines.size(), 2u) << plain->body;
    // The English line must be pure ASCII, so even a curly apostrophe fails; the Japanese line may
    // contain ASCII.
    EXPECT_TRUE(HasAsciiLetter(lines[0]) && !HasNonAscii(lines[0])) << lines[0];
    EXPECT_TRUE(HasNonAscii(lines[1])) << lines[1];
    // rfind with position 0 tests for a prefix. The post must start with the complete plain text,
    // followed by a new line that opens with a hashtag.
    EXPECT_EQ(tweet->body.rfind(plain->body + "\n#", 0), 0u) << tweet->body;
    // Wide characters use up the limit twice as fast: 60 ASCII letters, a line break and 80 kana
    // weigh 60 + 1 + 160 = 221, leaving 59 for the break and the hashtags.
    EXPECT_LE(WeightedLength(tweet->body), 280u);
  }
  EXPECT_EQ(plain_texts.size(), 10u) << "two numbers share a text";

  // A number without a text of its own gets the general text of its network.
  auto tweet = Share("share/str.php", {{"type", "twitter"}, {"com", "42"}});
  auto plain = Share("share/str.php", {{"com", "42"}});
  // A POST with an empty body, which must get the same general text as an unknown number without a
  // type.
  auto nothing = Share("share/str.php", {});
  ASSERT_TRUE(tweet && plain && nothing);
  EXPECT_EQ(tweet->body, Shipped("velmarisk/share/str.php.type=twitter"));
  EXPECT_EQ(plain->body, Shipped("velmarisk/share/str.php"));
  EXPECT_EQ(nothing->body, Shipped("velmarisk/share/str.php"));
}

// The path `ref` names relative to the page at `page` ("/app/orvoads.php"), without a fragment.
std::string Resolve(const std::string& page, std::string ref) {
  // Without a '#', find returns npos and substr keeps the whole reference.
  ref = ref.substr(0, ref.find('#'));
  // Dropping the leading slash avoids an empty first part. From "/app/orvoads/news.html", the
  // reference "../orvoads.php" starts with app and orvoads once the file name is popped, loses
  // orvoads to "..", and ends as "/app/orvoads.php".
  std::vector<std::string> parts = Split(page.substr(1), '/');
  parts.pop_back();
  for (const auto& part : Split(ref, '/')) {
    if (part == "..") {
      // A ".." at the root has no effect, as in a browser.
      if (!parts.empty()) parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
  }
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  return path;
}

// Walks the pages from the promotion page on: each href is queued as a page, each src is fetched
// at once as a picture.
TEST_F(CatalogueTest, ThePromotionPageAndEverythingItLinksToAreServedFromHere) {
  auto client = Client();
  // The custom raw-string delimiter is needed because the pattern itself contains )". Only
  // double-quoted attributes are found.
  const std::regex reference(R"re((src|href)="([^"]*)")re");
  std::set<std::string> seen;
  std::vector<std::string> pages = {"/app/orvoads.php"};
  size_t pictures = 0;
  while (!pages.empty()) {
    const std::string page = pages.back();
    pages.pop_back();
    // Each page must have two links and only three pages may exist, so the links run in circles;
    // without this skip the walk would not end.
    if (!seen.insert(page).second) continue;
    SCOPED_TRACE(page);
    // Only the start page gets the query the game sends. `seen` keeps the bare path, so a link
    // back to it counts as visited.
    auto res = client->Get(page + (page == "/app/orvoads.php"
                                       ? "?appid=com.example.quenmora&version=1.1.0&os=Android"
                                       : ""));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(res->body.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(res->body.find("lang=\"ja\""), std::string::npos) << "a Japanese part";
    size_t links = 0;
    // The iterator points into res->body, so `res` must stay unchanged while the loop runs.
    for (std::sregex_iterator it(res->body.begin(), res->body.end(), reference), end; it != end;
         ++it) {
      const std::string kind = (*it)[1], ref = (*it)[2];
      SCOPED_TRACE(ref);
      // Every address is the page's own server's: no scheme, no other host.
      EXPECT_EQ(ref.find(':'), std::string::npos);
      // The colon check above rules out "https:" and the like; this one rules out "//host/path",
      // which names a host without a scheme.
      EXPECT_NE(ref.rfind("//", 0), 0u);
      const std::string path = Resolve(page, ref);
      if (kind == "href") {
        ++links;
        // Not fetched yet: a dead link fails at the status check when its turn comes.
        pages.push_back(path);
        continue;
      }
      auto picture = client->Get(path);
      ASSERT_TRUE(picture);
      EXPECT_EQ(picture->status, 200);
      EXPECT_EQ(picture->get_header_value("Content-Type"), "image/svg+xml");
      EXPECT_NE(picture->body.find("<svg"), std::string::npos);
      EXPECT_NE(picture->body.find("viewBox="), std::string::npos);
      ++pictures;
    }
    // Counts links as they occur on the page, including those to pages already visited.
    EXPECT_GE(links, 2u);
  }
  // An exact set: a page newly linked from these has to be added here.
  EXPECT_EQ(seen, (std::set<std::string>{"/app/orvoads.php", "/app/orvoads/quenmora.html",
                                         "/app/orvoads/news.html"}));
  EXPECT_GE(pictures, 1u);
}

}  // namespace
}  // namespace qm::server
