// The settings document: the typed look-ups and their cleaning, the loader's own silent log, the
// records written in asset order (and where a missing path stops them), and the download against
// the reference server: values applied, a malformed answer or a time-out changing nothing, and
// the once-a-minute check.
#include "net/load_xml_utility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "net/server_examination.h"
#include "net/xml_debug.h"
#include "net/xml_extension.h"
#include "persistence/vorn_data.h"
#include "support/log_capture.h"
#include "tests/engine/test_scene.h"
#include "tests/net/net_fixture.h"

namespace qm {
namespace {

// Requests and faults use the path with its leading slash; WriteAnswer takes it without, hence the
// substr(1) in the calls below.
constexpr const char* kSettings = "/velmarisk/init_and.php";

// Returns a pointer because an XMLDocument cannot be copied. A parse failure is reported with
// EXPECT, since ASSERT cannot be used in a function that returns a value.
std::unique_ptr<tinyxml2::XMLDocument> Doc(const std::string& xml) {
  auto d = std::make_unique<tinyxml2::XMLDocument>();
  EXPECT_EQ(d->Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
  return d;
}

TEST(XMLExtension, TheLookUpsCleanTheTextAndParseItOrGiveZero) {
  // The bytes E3 80 80 are the full-width space U+3000. The literal is split after them because a
  // hex escape takes in all hex digits that follow, so the "3" would become part of it.
  const auto doc =
      Doc("<settings><n> 1 2\xE3\x80\x80"
          "3\t</n><list>1,x,3</list><f>\n1.5 </f>"
          "<words>a, b ,c</words><nested><x>o<b>k</b></x></nested><bad>12x</bad>"
          "<game><n>7</n></game></settings>");
  const tinyxml2::XMLDocument& d = *doc;
  // Blanks go from the middle of the text as well as from its ends, and the full-width space
  // counts as one.
  EXPECT_EQ(XMLExtension::XMLReplace(" 1 2\xE3\x80\x80"
                                     "3\t\n"),
            "123");
  EXPECT_EQ(XMLExtension::IntParse(d, "settings/n"), 123);
  EXPECT_EQ(XMLExtension::IntParse(d, "settings/game/n"), 7);
  // The whole text has to be a number: "12x" gives 0, not 12.
  EXPECT_EQ(XMLExtension::IntParse(d, "settings/bad"), 0);
  // An item that does not parse becomes 0 and keeps its place, so later items do not move up.
  EXPECT_EQ(XMLExtension::IntParses(d, "settings/list"), (std::vector<int>{1, 0, 3}));
  EXPECT_FLOAT_EQ(XMLExtension::SingleParse(d, "settings/f"), 1.5f);
  EXPECT_DOUBLE_EQ(XMLExtension::DecimalParse(d, "settings/f"), 1.5);
  EXPECT_EQ(XMLExtension::DecimalParses(d, "settings/list"), (std::vector<double>{1, 0, 3}));
  EXPECT_EQ(XMLExtension::StringParses(d, "settings/words"),
            (std::vector<std::string>{"a", "b", "c"}));
  // The text of child elements is joined in document order: "o" and the "k" inside the inner
  // element give "ok".
  EXPECT_EQ(XMLExtension::StringParse(d, "settings/nested/x"), "ok");  // the whole inner text

  struct Bad {
    const char* path;
    XmlError::Kind kind;
  };
  // A well-formed path that leads nowhere, even from a wrong root, is MissingPath; an empty path
  // or an empty step between two slashes is BadPath.
  for (const Bad& b :
       {Bad{"settings/none", XmlError::Kind::MissingPath},
        Bad{"other/n", XmlError::Kind::MissingPath}, Bad{"settings//n", XmlError::Kind::BadPath},
        Bad{"", XmlError::Kind::BadPath}}) {
    // Unlike a value that does not parse, a bad path raises. The message has the same form for
    // both kinds, so a caller has to use kind() to tell them apart.
    try {
      XMLExtension::IntParse(d, b.path);
      ADD_FAILURE() << b.path << " raised nothing";
    } catch (const XmlError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(b.path) + " Load Exception");
      EXPECT_EQ(e.kind(), b.kind) << b.path;
      EXPECT_FALSE(e.cause().empty());
    }
  }
  // One matching piece is enough: "x" is not in "adon_jp" but "on_" is.
  EXPECT_TRUE(XMLExtension::MultipleContains("adon_jp", {"x", "on_"}));
  EXPECT_FALSE(XMLExtension::MultipleContains("adon", {"off", "ja"}));
  // A bool is written as "True" with a capital letter.
  EXPECT_EQ(XMLExtension::StringBuild("v", 3, ":", true), "v3:True");
}

TEST(XMLDebug, WritesNothingWhileSwitchedOffWhichItAlwaysIsInTheGame) {
  test::LogCapture log(/*verbose=*/true);
  ASSERT_FALSE(XMLDebug::isenable);
  // IsEnable() returns true even now; what silences the calls below is the isenable field.
  EXPECT_TRUE(XMLDebug::IsEnable());
  XMLDebug::Log("a");
  XMLDebug::LogWarning("b");
  XMLDebug::LogWarningFormat("c");
  XMLDebug::LogError("d");
  XMLDebug::LogException("e");
  XMLDebug::LogFormat("f");
  XMLExtension::XMLParamDebug("g", "h");
  EXPECT_TRUE(log.lines().empty());
  // The switch is what silences it.
  XMLDebug::isenable = true;
  XMLDebug::LogWarning("b");
  // The switch is static, so it is turned off again before the check, and later tests find it as
  // it was.
  XMLDebug::isenable = false;
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning: b"});
}

// A small asset: the records the refresh skips and the ones it writes, in a known order.
VornDataAsset SmallAsset() {
  VornDataAsset a;
  a.Add({"adenable", "adon", DEVICE_TYPE::ALL, LOAD_TYPE::ON, false, DATA_TYPE::APPLI});
  // The refresh skips this record because of its OFF load type, "store" because it is for iOS, and
  // "None" because of its key. What remains is adenable, rate and delay, in that order.
  a.Add({"fixed", "1", DEVICE_TYPE::ALL, LOAD_TYPE::OFF, false, DATA_TYPE::APPLI});
  a.Add({"store", "appstore", DEVICE_TYPE::IOS, LOAD_TYPE::ON, false, DATA_TYPE::APPLI});
  a.Add({"None", "", DEVICE_TYPE::ALL, LOAD_TYPE::ON, true, DATA_TYPE::APPLI});
  // A GAME record is looked up under settings/game/, the others directly under settings/. It
  // stands between adenable and delay so that a missing rate shows both what was written before
  // the stop and what was not reached.
  a.Add({"rate", "30", DEVICE_TYPE::ALL, LOAD_TYPE::ON, false, DATA_TYPE::GAME});
  a.Add({"delay", "1.5", DEVICE_TYPE::ANDROID, LOAD_TYPE::ON, false, DATA_TYPE::APPLI});
  return a;
}

std::vector<std::string> Values(const VornDataAsset& a) {
  std::vector<std::string> v;
  for (const auto& d : a.GetDatas()) v.push_back(d->Value());
  return v;
}

std::vector<std::string> SmallValues() {
  return Values(SmallAsset());
}

TEST(LoadXmlUtility, SuccessWritesTheRecordsInAssetOrderAndStopsAtAMissingPath) {
  struct Case {
    const char* what;
    const char* xml;
    std::vector<std::string> values;  // adenable, fixed, store, None, rate, delay
    const char* warning;              // the start of the one warning; empty: none
  };
  // The first document lists delay before rate and has values for the three skipped records, which
  // do not change. In the second, an element that is blank after cleaning counts as present, so
  // adenable stays "adon" and the run goes on to delay. In the third, rate is not under game:
  // adenable is already "adoff" and is not rolled back, while delay keeps 1.5 although the
  // document has a 2. In the fourth, the very first look-up fails, so nothing is written.
  const Case cases[] = {
      {"all there",
       "<settings><adenable>adoff</adenable><fixed>9</fixed><store>x</store><None>y</None>"
       "<delay> 2.5 </delay><game><rate>40</rate></game></settings>",
       {"adoff", "1", "appstore", "", "40", "2.5"},
       ""},
      {"an empty element keeps the value",
       "<settings><adenable>  </adenable><delay>3</delay><game><rate></rate></game></settings>",
       {"adon", "1", "appstore", "", "30", "3"},
       ""},
      {"a game record read at the top level is missing",
       "<settings><adenable>adoff</adenable><rate>40</rate><delay>2</delay></settings>",
       {"adoff", "1", "appstore", "", "30", "1.5"},
       "warning: LoadXML Err!!!\nsettings/game/rate Load Exception"},
      {"the first path missing stops everything",
       "<settings><game><rate>40</rate></game><delay>2</delay></settings>",
       {"adon", "1", "appstore", "", "30", "1.5"},
       "warning: LoadXML Err!!!\nsettings/adenable Load Exception"},
  };
  for (const Case& c : cases) {
    test::EngineFixture f;
    LoadXmlUtility& x = LoadXmlUtility::Instance(f.engine);
    VornDataAsset a = SmallAsset();
    test::LogCapture log;
    // Calls the step that follows a good download directly, with a private asset, so neither a
    // server nor the shared asset is involved.
    x.Success(*Doc(c.xml), &a);
    EXPECT_EQ(Values(a), c.values) << c.what;
    if (*c.warning == '\0') {
      EXPECT_TRUE(log.lines().empty()) << c.what << ": " << log.lines().front();
    } else {
      ASSERT_EQ(log.lines().size(), 1u) << c.what;
      EXPECT_EQ(log.lines()[0], c.warning) << c.what;
    }
  }
}

// The reference server's settings answer names every key the game refreshes, each with the value
// the game ships (so an unedited server changes nothing).
TEST(LoadXmlUtility, TheReferenceAnswerCoversTheShippedAssetWithItsOwnValues) {
  // If the file cannot be opened the text stays empty, and Doc then reports a parse failure.
  std::ifstream in(std::string(QM_SERVER_DATA_DIR) + "/velmarisk/init_and.php");
  std::stringstream text;
  text << in.rdbuf();
  VornDataUtility::Configure(QM_CONTENT_DIR);
  // This is a reference to the shared asset, the one Success writes to further down when it gets
  // no asset of its own.
  VornDataAsset& shipped = VornDataUtility::LoadAsset();
  ASSERT_TRUE(VornDataUtility::Problems().empty());
  // Without this an empty asset would pass, since the loops below would have nothing to compare.
  ASSERT_GT(shipped.Count(), 0);
  // What the game reads for each key (a key's later ALL record reads the same path as the record
  // for this platform and only serves platforms without one).
  auto reads = [&] {
    // Goes through GetData, which picks the record that counts on this platform, instead of
    // reading the records directly. A key with no such record shows as "-", so the lists before
    // and after stay comparable item by item.
    std::vector<std::string> v;
    for (const auto& e : shipped.GetDatas())
      v.push_back(shipped.GetData(e->Key()) ? shipped.GetData(e->Key())->Value() : "-");
    return v;
  };
  const std::vector<std::string> before = reads();
  const auto doc = Doc(text.str());
  const tinyxml2::XMLDocument& d = *doc;
  for (const auto& e : shipped.GetDatas()) {
    // These are the same skip rules as in the refresh. If the refresh starts to skip other
    // records, this condition has to follow, or the test will ask for the wrong paths.
    if (e->LoadType() == LOAD_TYPE::OFF || e->Key() == "None" ||
        e->DeviceType() == DEVICE_TYPE::IOS)
      continue;
    const std::string path =
        (e->DataType() == DATA_TYPE::GAME ? "settings/game/" : "settings/") + e->Key();
    // A key missing from the answer raises XmlError here and so fails the test as well.
    EXPECT_EQ(XMLExtension::StringParse(d, path), shipped.GetData(e->Key())->Value()) << path;
  }
  test::EngineFixture f;
  test::LogCapture log;
  LoadXmlUtility::Instance(f.engine).Success(d);
  EXPECT_TRUE(log.lines().empty());
  // Success has now written each refreshed record, so equal lists mean that the answer's values
  // are the shipped ones.
  EXPECT_EQ(reads(), before);
  VornDataUtility::Configure(QM_CONTENT_DIR);  // forget what this test did to it
}

// --- against the reference server ---

class LoadXmlLive : public ::testing::Test {
 protected:
  test::LiveServer server;
  void SetUp() override {
    server.CopyData();
    // ILoad takes no asset and writes to the shared one, so the small asset is put in its place;
    // TearDown loads the shipped content again.
    VornDataUtility::Adopt(SmallAsset());
  }
  void TearDown() override { VornDataUtility::Configure(QM_CONTENT_DIR); }
  static std::vector<std::string> Now() { return Values(VornDataUtility::LoadAsset()); }
};

TEST_F(LoadXmlLive, AnAnswerIsAppliedAMalformedOneOrAMissingPathChangesWhatItMust) {
  struct Case {
    const char* what;
    std::string answer;
    nlohmann::json fault;
    std::vector<std::string> values;  // adenable, fixed, store, None, rate, delay
    const char* warning;              // the start of the one line logged; empty: none
    bool keeps_doc;                   // the document before stays
  };
  // A document replaces the one before as soon as it parses, before the records are written. That
  // is why "missing midway" loses the old document although its writes stop at rate. Answers that
  // do not parse, and an error status, leave both the old document and the records alone. The
  // garbage case has a well-formed answer text, so it is the fault that spoils it.
  const std::vector<Case> cases = {
      {"applied",
       "<?xml version=\"1.0\"?>\n<settings>\n  <adenable>adoff</adenable>\n  <delay>2</delay>\n"
       "  <game><rate>45</rate></game>\n</settings>\n",
       nullptr,
       {"adoff", "1", "appstore", "", "45", "2"},
       "",
       false},
      {"malformed", "<settings><adenable>adoff</adenable><game>", nullptr, SmallValues(),
       "warning: LoadXML Err!!!\n", true},
      {"garbage",
       "<settings/>",
       {{"garbage", true}},
       SmallValues(),
       "warning: LoadXML Err!!!\n",
       true},
      {"missing midway",
       "<settings><adenable>adoff</adenable><delay>2</delay></settings>",
       nullptr,
       {"adoff", "1", "appstore", "", "30", "1.5"},
       "warning: LoadXML Err!!!\nsettings/game/rate",
       false},
      {"error status", "<settings/>", {{"status", 404}}, SmallValues(), "error: https://", true},
  };
  for (const Case& c : cases) {
    VornDataUtility::Adopt(SmallAsset());
    server.WriteAnswer(std::string(kSettings).substr(1), c.answer);
    // An empty object clears the fault set by the case before; the server is shared by the whole
    // loop.
    server.SetFaults(c.fault.is_null() ? nlohmann::json::object()
                                       : nlohmann::json{{kSettings, c.fault}});
    test::NetWorld w(server);
    LoadXmlUtility& x = LoadXmlUtility::Instance(*w.engine);
    x.XMLAnalysis("<settings><first/></settings>");  // a document to keep or replace
    ASSERT_NE(x.doc(), nullptr);
    const tinyxml2::XMLDocument* first = x.doc();
    // The document parsed above is there just to be kept or replaced. The asset is set afresh and
    // the log opened after it, so nothing it did to either counts in the checks.
    VornDataUtility::Adopt(SmallAsset());
    test::LogCapture log;
    // The server's request list grows over the loop, so the check at the end is for one more than
    // this count.
    const size_t asked = server.RequestsTo(kSettings).size();
    ASSERT_TRUE(w.RunToEnd(x.ILoad(), 12)) << c.what;
    EXPECT_EQ(Now(), c.values) << c.what;
    // A failed request is not a time-out: the flag stays false for the error status too.
    EXPECT_FALSE(x.IsTimeout());
    EXPECT_EQ(x.doc() == first, c.keeps_doc) << c.what;
    if (*c.warning == '\0') {
      EXPECT_TRUE(log.lines().empty()) << c.what << ": " << log.lines().front();
    } else {
      ASSERT_EQ(log.lines().size(), 1u) << c.what;
      // Compares just the start of the line, because the rest varies with the server's address or
      // the parser's own text.
      EXPECT_EQ(log.lines()[0].rfind(c.warning, 0), 0u) << log.lines()[0];
    }
    EXPECT_EQ(server.RequestsTo(kSettings).size(), asked + 1) << c.what;
  }
}

TEST_F(LoadXmlLive, ATimeOutSetsIsTimeoutRaisesTheEventAndChangesNothing) {
  server.WriteAnswer(std::string(kSettings).substr(1),
                     "<settings><adenable>adoff</adenable></settings>");
  // The answer is held back for 11 seconds, longer than the loader waits. Its text is valid and
  // would set adenable to "adoff", so unchanged records show that a late answer is not applied.
  server.SetFaults({{kSettings, {{"delay_ms", 11000}}}});
  test::NetWorld w(server);
  LoadXmlUtility& x = LoadXmlUtility::Instance(*w.engine);
  int raised = 0;
  x.OnLoadTimeout.push_back([&] { ++raised; });
  test::LogCapture log;
  ASSERT_TRUE(w.RunToEnd(x.ILoad(), 12));
  EXPECT_TRUE(x.IsTimeout());
  EXPECT_EQ(raised, 1);
  // No document was loaded before, so the pointer is still null after a time-out; code that uses
  // doc() has to allow for that.
  EXPECT_EQ(x.doc(), nullptr);
  EXPECT_EQ(Now(), SmallValues());
  const std::string url =
      ServerExamination::Instance(*w.engine).BaseURL() + "init_and.php?version=100";
  // The whole log is compared: two lines in this order, first the warning with the full address,
  // then the error.
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"warning: XML Timeout: " + url, "error: File Not Found"}));
}

TEST_F(LoadXmlLive, AskedToCheckItDownloadsAtMostOnceAMinute) {
  test::NetWorld w(server);
  LoadXmlUtility& x = LoadXmlUtility::Instance(*w.engine);
  std::tm now{};
  ASSERT_TRUE(LoadXmlUtility::ParseTime("12/24/2026 23:59:30", &now));
  // The clock captures now by reference, so setting now in the loop moves the loader's time
  // without any waiting.
  x.local_clock = [&] { return now; };
  struct Step {
    const char* at;
    bool ischeck;
    size_t downloads;  // requests the server has seen after it
  };
  // The unchecked download at 00:00:29 does not store its time. The next step is therefore
  // measured from 23:59:30, which makes 61 seconds and allows a download; measured from 00:00:29
  // it would be 2 seconds and be refused.
  const Step steps[] = {
      {"12/24/2026 23:59:30", true, 1},   // first: the default time is long ago
      {"12/25/2026 00:00:29", true, 1},   // 59 s later: not again
      {"12/25/2026 00:00:29", false, 2},  // not asked to check: always
      {"12/25/2026 00:00:31", true, 3},   // a minute and a second after the last checked one
      {"12/25/2026 00:00:40", true, 3},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(LoadXmlUtility::ParseTime(s.at, &now)) << s.at;
    ASSERT_TRUE(w.RunToEnd(x.ILoad(s.ischeck), 12)) << s.at;
    EXPECT_EQ(server.RequestsTo(kSettings).size(), s.downloads) << s.at;
  }
  // The stored time is that of the last checked download, not of the refused check at 00:00:40. If
  // refused checks moved it, frequent asking could put off the next download for good.
  EXPECT_EQ(w.prefs.GetString("getSettingXmlTime"), "12/25/2026 00:00:31");
  // A stored text that is no date-time is reported and counts as long ago.
  w.prefs.SetString("getSettingXmlTime", "soon");
  // The count goes from 3 to 4 although the clock still stands at 00:00:40, so the unreadable text
  // did not block the download.
  test::LogCapture log;
  ASSERT_TRUE(w.RunToEnd(x.ILoad(true), 12));
  EXPECT_EQ(server.RequestsTo(kSettings).size(), 4u);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines()[0].find("\"soon\" is no date-time"), std::string::npos);
}

}  // namespace
}  // namespace qm
