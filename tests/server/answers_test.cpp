/*
 * Starts a server on a small data folder and checks over HTTP which file answers a request, with
 * what content type, and what is refused. An answer such as a.txt may have a .vary sidecar listing
 * the parameters that pick a variant and a .type sidecar giving its content type; a variant is a
 * sibling file whose name carries .param=value parts. The fixture writes the folder, a test adds
 * or breaks files, and BootData then starts the server, which throws if the folder is
 * inconsistent. SafeValue and CheckAnswers are also called directly, without a request.
 */
#include "server/answers.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

#include "tests/server/server_fixture.h"

namespace qm::server {
namespace {

// A data folder of the test's own: an answer with variants, typed and untyped answers, and a
// file outside the folder that no request may reach.
class AnswersTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    root_ = FreshDir("answers");
    data_ = root_ / "data";
    // One level above data_, so that x/../../outside.txt appended to "a.txt.com=" would resolve to
    // this file and show up as a wrong body.
    WriteFile(root_ / "outside.txt", "outside the data folder");
    WriteFile(data_ / "a.txt", "default");
    // The order matters: com ranks before type, and variant names must carry their parts in that
    // same order. The note and the blank line are there to be skipped.
    WriteFile(data_ / "a.txt.vary", "# the number first, then the network\ncom\n\ntype\n");
    WriteFile(data_ / "a.txt.com=3", "com 3");
    WriteFile(data_ / "a.txt.com=3.type=twitter", "com 3 on twitter");
    WriteFile(data_ / "a.txt.type=twitter", "twitter");
    WriteFile(data_ / "a.txt.com=A_b-9", "mixed");
    WriteFile(data_ / ("a.txt.com=" + std::string(kMaxValueLength, 'a')), "longest");
    // A folder named like a variant, for a value that would climb out of it.
    fs::create_directories(data_ / "a.txt.com=x");
  }
  void TearDown() override {
    ServerTest::TearDown();
    fs::remove_all(root_);
  }
  // Kept out of SetUp so that a test can still add or break files before the server reads the
  // folder.
  void BootData() { Boot({}, data_); }

  // The server is given data_ only; root_ also holds outside.txt, and removing root_ clears both.
  fs::path root_, data_;
};

// A parameter whose value has no variant drops out and the others still count: com=99&type=twitter
// finds no com=99 file and ends at a.txt.type=twitter, while type=line&com=3 ends at a.txt.com=3.
// With nothing left, plain a.txt answers.
TEST_F(AnswersTest, AVariantIsChosenByTheListedParametersMostImportantFirst) {
  BootData();
  struct Case {
    std::string name;
    std::string target;  // a GET, or with a form a POST
    Form form;
    std::string body;
  };
  // Exactly as long as the value in the variant's name from SetUp, so the limit itself is still
  // accepted.
  const std::string longest(kMaxValueLength, 'a');
  const std::vector<Case> cases = {
      {"no parameter", "/a.txt", {}, "default"},
      {"number", "/a.txt?com=3", {}, "com 3"},
      {"number and network", "/a.txt?com=3&type=twitter", {}, "com 3 on twitter"},
      {"request order does not matter", "/a.txt?type=twitter&com=3", {}, "com 3 on twitter"},
      {"network alone", "/a.txt?type=twitter", {}, "twitter"},
      {"unknown number keeps the network", "/a.txt?com=99&type=twitter", {}, "twitter"},
      {"unknown number alone", "/a.txt?com=99", {}, "default"},
      {"unknown network keeps the number", "/a.txt?type=line&com=3", {}, "com 3"},
      {"an empty value is absent", "/a.txt?com=&type=twitter", {}, "twitter"},
      {"unlisted parameters are ignored", "/a.txt?lang=ja&com=3", {}, "com 3"},
      {"letters, digits, _ and -", "/a.txt?com=A_b-9", {}, "mixed"},
      {"the longest value", "/a.txt?com=" + longest, {}, "longest"},
      {"the first occurrence counts", "/a.txt?com=3&com=A_b-9", {}, "com 3"},
      {"posted form", "/a.txt", {{"type", "twitter"}, {"com", "3"}}, "com 3 on twitter"},
      {"form before query", "/a.txt?com=A_b-9", {{"com", "3"}}, "com 3"},
      {"form and query together", "/a.txt?com=3", {{"type", "twitter"}}, "com 3 on twitter"},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty form means GET, so a case cannot describe a POST without fields.
    auto res = c.form.empty()
                   ? client->Get(c.target)
                   : client->Post(c.target, FormBody(c.form), "application/x-www-form-urlencoded");
    // A transport failure leaves no response to dereference, so the test must stop here rather
    // than go on to the checks below.
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, c.body);
    // Variants get this type too: it follows the .txt of the answer, not the end of a variant's
    // name such as a.txt.com=3.
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  }
}

// One unacceptable value discards the whole choice, unlike a merely unknown one.
// com=99&type=twitter gives "twitter", but com=../x&type=twitter gives "default" even though the
// network alone would match.
TEST_F(AnswersTest, AHostileValueGetsTheDefaultAnswerAndNeverAPath) {
  BootData();
  struct Case {
    std::string name;
    std::string target;
    Form form;
  };
  // Values are judged after decoding. 3.type%3Dtwitter becomes 3.type=twitter, which would spell
  // the existing file a.txt.com=3.type=twitter if it were pasted into a name, and 3+3 becomes "3
  // 3".
  const std::vector<Case> cases = {
      {"climbing", "/a.txt?com=../x&type=twitter", {}},
      {"encoded dots", "/a.txt?com=%2e%2e&type=twitter", {}},
      {"encoded climb out of a variant's folder", "/a.txt?com=x%2F..%2F..%2Foutside.txt", {}},
      {"climb out of a variant's folder", "/a.txt?com=x/../../outside.txt", {}},
      {"posted climb", "/a.txt", {{"com", "x/../../outside.txt"}, {"type", "twitter"}}},
      {"a dot joining two variants", "/a.txt?com=3.type%3Dtwitter", {}},
      {"an equals sign", "/a.txt?com=3%3D3", {}},
      {"a space", "/a.txt?com=3+3", {}},
      {"a NUL byte", "/a.txt?com=3%00", {}},
      {"a line feed", "/a.txt?type=twitter%0Acom=3", {}},
      {"not ASCII", "/a.txt?com=%E3%82%AF%E3%83%83%E3%82%AD%E3%83%BC", {}},
      {"one character too long", "/a.txt?com=" + std::string(kMaxValueLength + 1, 'a'), {}},
      {"very long", "/a.txt?com=" + std::string(5000, '3'), {}},
      {"very long, posted", "/a.txt", {{"com", std::string(8000, 'x')}, {"type", "twitter"}}},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = c.form.empty()
                   ? client->Get(c.target)
                   : client->Post(c.target, FormBody(c.form), "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    // A refused value is no error to the client: the status stays 200 and only the body shows that
    // no variant was used.
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "default");
  }
}

TEST(SafeValue, OnlyShortRunsOfLettersDigitsUnderscoreAndDash) {
  struct Case {
    std::string value;
    bool safe;
  };
  // The NUL case passes its length, 3, because without it the string would end at the NUL and be
  // just "a", an acceptable value. "%2e%2e" fails on its percent signs, with no decoding done
  // here.
  const Case cases[] = {
      {"3", true},
      {"twitter", true},
      {"A_b-9", true},
      {"", false},
      {"..", false},
      {".", false},
      {"a.b", false},
      {"a/b", false},
      {"a\\b", false},
      {"a b", false},
      {"a=b", false},
      {std::string("a\0b", 3), false},
      {"クッキー", false},
      {"%2e%2e", false},
      {std::string(kMaxValueLength, 'z'), true},
      {std::string(kMaxValueLength + 1, 'z'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SafeValue(c.value), c.safe);
  }
}

TEST_F(AnswersTest, SidecarsAndVariantsNeverAnswerUnderTheirOwnNames) {
  // Written before the start so that /typed.php.type is a file that exists, and its 404 comes from
  // the name being refused.
  WriteFile(data_ / "typed.php", "{}");
  WriteFile(data_ / "typed.php.type", "application/json\n");
  BootData();
  auto client = Client();
  // The last target would resolve on disk, through the folder a.txt.com=x, to the existing
  // a.txt.vary.
  for (const char* target :
       {"/a.txt.vary", "/a.txt.com=3", "/a.txt.com=3.type=twitter", "/a.txt.type=twitter",
        "/typed.php.type", "/a.txt.com=x", "/a.txt.com=x/../a.txt.vary"}) {
    SCOPED_TRACE(target);
    auto res = client->Get(target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(res->body, "not found\n");
  }
}

TEST_F(AnswersTest, TheContentTypeComesFromTheSidecarThenTheExtensionThenTheBody) {
  struct File {
    std::string name, body, sidecar;  // sidecar: the .type line, or none
    std::string type;
  };
  // Each step is set against the next: typed.php has a JSON body but its sidecar wins, and
  // notes.txt starts with a brace but its extension wins. The .php files without a sidecar are
  // decided by their bodies, and count.php, a bare 1, falls through to plain text.
  const File files[] = {
      {"typed.php", R"({"looks": "like JSON"})", "text/plain; charset=utf-8\n",
       "text/plain; charset=utf-8"},
      {"boot.php", R"({"apply": "0"})", "", "application/json"},
      {"settings.php", "<?xml version=\"1.0\"?><settings/>", "", "application/xml"},
      {"page.php", "<!DOCTYPE html><html></html>", "", "text/html; charset=utf-8"},
      {"count.php", "1", "", "text/plain; charset=utf-8"},
      {"file.json", "[]", "", "application/json"},
      {"page.html", "<p>hi</p>", "", "text/html; charset=utf-8"},
      {"notes.txt", "{not json}", "", "text/plain; charset=utf-8"},
      {"picture.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "", "image/svg+xml"},
      {"style.css", "p {}", "", "text/css; charset=utf-8"},
      {"doc.xml", "<a/>", "", "application/xml"},
  };
  for (const auto& f : files) {
    WriteFile(data_ / f.name, f.body);
    // No sidecar has to mean no file, since a blank .type file stops the server from starting.
    if (!f.sidecar.empty()) WriteFile(data_ / (f.name + ".type"), f.sidecar);
  }
  // A variant takes its answer's type.
  WriteFile(data_ / "share.php", "plain");
  WriteFile(data_ / "share.php.vary", "com\n");
  WriteFile(data_ / "share.php.type", "application/json\n");
  WriteFile(data_ / "share.php.com=1", "[1]");
  BootData();
  auto client = Client();
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    auto res = client->Get("/" + f.name);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, f.body);
    EXPECT_EQ(res->get_header_value("Content-Type"), f.type);
  }
  auto variant = client->Get("/share.php?com=1");
  ASSERT_TRUE(variant);
  EXPECT_EQ(variant->body, "[1]");
  EXPECT_EQ(variant->get_header_value("Content-Type"), "application/json");
}

// Each round breaks one file, expects the start to throw with that file's path and the message,
// then puts the folder back.
TEST_F(AnswersTest, ABrokenDataFolderIsRefusedAtStartNamingFileAndLine) {
  struct Case {
    std::string file, text;
    std::string message;  // after the file's full path
  };
  const std::vector<Case> cases = {
      {"a.txt.vary", "com\nty/pe\n", ":2: a parameter name is 1 to 32 characters"},
      {"a.txt.vary", "com\n# note\ncom\n", ":3: \"com\" is listed twice"},
      {"a.txt.vary", "# only a note\n", ": names no parameter"},
      {"a.txt.vary", "a\nb\nc\nd\ne\nf\ng\nh\ni\n", ":9: more than 8 parameters"},
      {"b.txt.vary", "com\n", ": no answer \"b.txt\" beside it"},
      {"a.txt.type", "text/plain\nX-Injected: 1\n", ":2: a content type is one line"},
      {"a.txt.type", "text/plain\x01\n", ":1: a control or non-ASCII byte"},
      {"a.txt.type", "plain\n", ":1: not a content type: \"plain\""},
      {"a.txt.type", "\n \n", ": empty"},
      {"a.txt.com=3.type", "text/plain\n", ": a variant has no sidecars of its own"},
      {"c.txt.com=3", "x", ": a variant of no answer"},
      {"x=y.txt", "x", ": a variant of no answer"},
      {"a.txt.type=twitter.com=3", "x", ": \"com=3\": parameters out of the order of a.txt.vary"},
      {"a.txt.lang=en", "x", ": \"lang=en\": not a parameter of a.txt.vary"},
      {"a.txt.com=3.extra", "x", ": \"extra\": not a .param=value part"},
      {"a.txt.com=3.com=4", "x", ": \"com=4\": parameters out of the order of a.txt.vary"},
      {"a.txt.com=3.type=..", "x", ": \"type=\": a value is 1 to 64 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " <- " + c.text);
    const fs::path file = data_ / c.file;
    // Remembered because some cases overwrite a file from SetUp, which must come back, while
    // others create one that must go. Otherwise the next case would fail for this case's reason.
    const bool existed = fs::exists(file);
    const std::string before = existed ? Slurp(file) : "";
    WriteFile(file, c.text);
    try {
      BootData();
      ADD_FAILURE() << "the server started on a broken data folder";
      // Drops the server that should not have started, so that it does not live on into the next
      // case.
      server_.reset();
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      // Looks for the text inside the message, so other wording around it is allowed.
      EXPECT_NE(message.find(file.string() + c.message), std::string::npos) << message;
    }
    if (existed) {
      WriteFile(file, before);
    } else {
      fs::remove(file);
    }
    // The case's own file was the only problem.
    EXPECT_EQ(CheckAnswers(data_), std::vector<std::string>{});
  }
  // A variant whose answer has no .vary at all.
  fs::remove(data_ / "a.txt.vary");
  const auto problems = CheckAnswers(data_);
  // Must stop the test when the list is empty, because front() on an empty vector is undefined.
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.front().find("a variant, but \"a.txt.vary\" is missing"), std::string::npos)
      << problems.front();
}

TEST_F(AnswersTest, EditsTakeEffectAtOnceAndABrokenSidecarAnswers500NamingIt) {
  BootData();
  auto client = Client();
  WriteFile(data_ / "a.txt.com=3", "com 3, edited");
  auto edited = client->Get("/a.txt?com=3");
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->body, "com 3, edited");

  // The space makes "no good" an invalid parameter name, hence the :2: expected below. The server
  // is already running, so the fault shows as a 500 on the request instead of a failed start.
  WriteFile(data_ / "a.txt.vary", "com\nno good\n");
  auto broken = client->Get("/a.txt?com=3");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 500);
  EXPECT_NE(broken->body.find((data_ / "a.txt.vary").string() + ":2:"), std::string::npos)
      << broken->body;
  // Has to come before the next request, which would add to the count. The request answered with
  // 500 is not among those recorded.
  EXPECT_TRUE(server_->store().ReceivedOn("/a.txt").size() == 1u);  // only the edited one

  // Lists the same parameters as SetUp did, and the same server recovers without a restart.
  WriteFile(data_ / "a.txt.vary", "com\ntype\n");
  auto mended = client->Get("/a.txt?com=3&type=twitter");
  ASSERT_TRUE(mended);
  EXPECT_EQ(mended->status, 200);
  EXPECT_EQ(mended->body, "com 3 on twitter");
}

}  // namespace
}  // namespace qm::server
