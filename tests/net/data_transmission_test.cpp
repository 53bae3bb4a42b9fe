// The report utility against the reference server: the identity fields and their order, the
// install cookie as the "hash", nothing without the cookie or the app id, percent-encoding that
// reaches the server intact, the time-out and errors reported once, requests in flight each with
// its own outcome, the log server's root, and the placed player-data transmission.
#include "net/data_transmission.h"

#include <gtest/gtest.h>

#include "net/server_examination.h"
#include "persistence/save_keys.h"
#include "tests/net/net_fixture.h"
#include "tests/support/log_capture.h"

namespace qm::test {
namespace {

using namespace qm::VornTransmission;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Exercises the report calls and the placed component against the test server. A request runs as a
// sequence on an object and fills an Outcome made by the caller, while static callbacks and a
// static time-out flag are shared between requests. The fixture counts those shared callbacks, and
// RunToEnd pumps a sequence until it is over. The report calls need the install cookie, so tests
// that expect them to go out seed it first; the player-data calls do without it.
constexpr const char* kLogPath = "/api/escape/appli_log.php";
// Texts a careless query or form would change on the way.
constexpr const char* kCookie = "Zm9v+YmFy/cXV4=";

// Counts the shared callbacks for one test and leaves them empty afterwards.
struct SharedCalls {
  int success = 0, error = 0;
  // The callbacks capture this object's address, so it has to stay where it was made. The time-out
  // flag is reset because it is static and could still be set by an earlier test.
  SharedCalls() {
    DataTransmission::SuccessAction = [this] { ++success; };
    DataTransmission::ErrAction = [this] { ++error; };
    DataTransmission::IsTimeout = false;
  }
  // Without this the static callbacks would keep pointing at a destroyed counter.
  ~SharedCalls() {
    DataTransmission::SuccessAction = nullptr;
    DataTransmission::ErrAction = nullptr;
  }
};

// The members are built in the order they are declared: the rig has to come before the object that
// is made from it.
class DataTransmissionTest : public ::testing::Test {
 protected:
  NetRig rig{true};
  SharedCalls calls;
  Object& host = rig.Make("Reports");

  void SetUp() override {
    rig.server.WriteAnswer("api/report.php", "ok");
    rig.server.WriteAnswer("api/member.php", "member ok");
  }
  // Leaves the choice to the test, since a missing cookie is itself a case to check.
  void SeedCookie() { keys::Write(rig.prefs, keys::kCookie, kCookie); }
  // Starts `seq` on the test's object and pumps until `outcome` is known and the sequence ended.
  void RunToEnd(Seq seq, const Outcome& outcome, double max_seconds = 10) {
    const SequenceHandle h = host.StartSequence(std::move(seq));
    // An ASSERT in a helper returns only from the helper; the test that called it goes on. A
    // request that was never sent also counts as finished, so this works for the NotSent cases as
    // well.
    ASSERT_TRUE(rig.Pump([&] { return !h.Running(); }, max_seconds));
    ASSERT_TRUE(outcome->finished());
  }
};

// The integer 5 travels as the text "5", and the caller's field comes after the three identity
// fields. A success runs the shared success callback once and leaves the error one alone.
TEST_F(DataTransmissionTest, TheClearLogCarriesTheCookieOsAidAndStageInOrder) {
  SeedCookie();
  const Outcome outcome = MakeOutcome();
  std::vector<PostData> fields;
  fields.emplace_back("clearstage", int32_t{5});
  RunToEnd(DataTransmission::LogToServer(*rig.engine, fields, outcome), outcome);
  EXPECT_TRUE(outcome->succeeded()) << outcome->error;
  const auto logged = rig.server.RequestsTo(kLogPath);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["method"], "POST");
  EXPECT_EQ(FormOf(logged[0]),
            (Pairs{{"hash", kCookie}, {"os", "android"}, {"aid", "12345"}, {"clearstage", "5"}}));
  EXPECT_EQ(calls.success, 1);
  EXPECT_EQ(calls.error, 0);
}

// Both values are present and differ, so the first field shows which of them was used. The "hash"
// preference belongs to the player-data summary further down.
TEST_F(DataTransmissionTest, TheHashIsTheCookieNotTheHashPreference) {
  SeedCookie();
  rig.prefs.SetString("hash", "the-old-identifier");
  const Outcome outcome = MakeOutcome();
  RunToEnd(DataTransmission::LogToServer(*rig.engine, {}, outcome), outcome);
  const auto logged = rig.server.RequestsTo(kLogPath);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(FormOf(logged[0]).at(0), (std::pair<std::string, std::string>{"hash", kCookie}));
}

// The double and the bool are dropped without failing the request, and the remaining fields keep
// their order: three identity fields, then name and count.
TEST_F(DataTransmissionTest, OnlyTextsAndIntegersAreSent) {
  SeedCookie();
  const Outcome outcome = MakeOutcome();
  std::vector<PostData> fields;
  fields.emplace_back("ratio", 0.5);
  fields.emplace_back("name", "mio");
  fields.emplace_back("flag", true);
  fields.emplace_back("count", int32_t{-3});
  RunToEnd(DataTransmission::IPostRequest(*rig.engine, rig.Url("/api/report.php"), fields, outcome),
           outcome);
  const auto logged = rig.server.RequestsTo("/api/report.php");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(FormOf(logged[0]), (Pairs{{"hash", kCookie},
                                      {"os", "android"},
                                      {"aid", "12345"},
                                      {"name", "mio"},
                                      {"count", "-3"}}));
}

// The two missing values behave differently: no cookie is silent, while no app id logs a warning.
// Neither runs a shared callback, because an unsent report is neither a success nor an error.
TEST_F(DataTransmissionTest, NothingGoesOutWithoutTheCookieOrTheAppId) {
  LogCapture log;
  {
    const Outcome outcome = MakeOutcome();
    RunToEnd(DataTransmission::LogToServer(*rig.engine, {}, outcome), outcome);
    EXPECT_EQ(outcome->result, TransmissionResult::NotSent);
    RunToEnd(DataTransmission::IGetRequest(*rig.engine, rig.Url("/api/report.php"), {}, outcome),
             outcome);
    EXPECT_EQ(outcome->result, TransmissionResult::NotSent);
    EXPECT_TRUE(log.lines().empty());  // silently
  }
  // With the cookie now present, the app id is the only thing lacking. Clearing it in the
  // configuration takes effect without making the engine again.
  SeedCookie();
  rig.config.and_aid.clear();
  const Outcome outcome = MakeOutcome();
  RunToEnd(DataTransmission::LogToServer(*rig.engine, {}, outcome), outcome);
  EXPECT_EQ(outcome->result, TransmissionResult::NotSent);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning: aid None!!!"});
  rig.PumpFor(0.2);
  EXPECT_TRUE(rig.server.Requests().empty());
  EXPECT_EQ(calls.success + calls.error, 0);
}

// The cookie is seeded, so only the address can be the reason for refusing. The three cases are
// plain http, a file address, and https with an empty host.
TEST_F(DataTransmissionTest, OnlyHttpsAddressesAreSentTo) {
  SeedCookie();
  for (const std::string& url : {"http://" + rig.server.host() + "/api/report.php",
                                 std::string("file:///etc/passwd"), std::string("https:///x")}) {
    const Outcome outcome = MakeOutcome();
    RunToEnd(DataTransmission::IPostRequest(*rig.engine, url, {}, outcome), outcome);
    EXPECT_EQ(outcome->result, TransmissionResult::NotSent) << url;
  }
  rig.PumpFor(0.2);
  EXPECT_TRUE(rig.server.Requests().empty());
}

TEST_F(DataTransmissionTest, QueryAndFormValuesReachTheServerIntact) {
  SeedCookie();
  // Each character here has its own way of going wrong: a raw plus reads back as a space, the
  // ampersand and the equals sign split the pair, and the literal "%20" would decode to a space if
  // the percent sign were not itself encoded.
  const std::string tricky = "a+b&c=d e%20f";
  const Outcome get = MakeOutcome();
  std::vector<GetData> parameters;
  parameters.emplace_back("q", tricky);
  parameters.emplace_back("stage", 3);
  // A key outside ASCII shows that names are encoded as well as values.
  parameters.emplace_back("名前", "ミオ");
  RunToEnd(DataTransmission::IGetRequest(*rig.engine, rig.Url("/api/report.php"), parameters, get),
           get);
  EXPECT_TRUE(get->succeeded()) << get->error;
  auto logged = rig.server.RequestsTo("/api/report.php");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(DecodeQuery(logged[0]["query"]), (Pairs{{"hash", kCookie},
                                                    {"os", "android"},
                                                    {"aid", "12345"},
                                                    {"q", tricky},
                                                    {"stage", "3"},
                                                    {"名前", "ミオ"}}));

  const Outcome post = MakeOutcome();
  std::vector<PostData> fields;
  fields.emplace_back("q", tricky);
  RunToEnd(DataTransmission::IPostRequest(*rig.engine, rig.Url("/api/report.php"), fields, post),
           post);
  logged = rig.server.RequestsTo("/api/report.php");
  ASSERT_EQ(logged.size(), 2u);
  // The caller's fields follow the identity fields, so the last pair is the one under test.
  EXPECT_EQ(FormOf(logged[1]).back(), (std::pair<std::string, std::string>{"q", tricky}));
}

// The text begins with an ampersand so that it can be appended to a query that already has
// parameters. Key and Value give the plain text, and a number set later is turned into text too:
// 2.5 becomes "2.5".
TEST_F(DataTransmissionTest, GetDataTextIsEncoded) {
  EXPECT_EQ(GetData("q", "a&b c+").ToString(), "&q=a%26b%20c%2B");
  EXPECT_EQ(GetData("n", 12).ToString(), "&n=12");
  GetData d("k", "v");
  d.EditorSetKey("key");
  d.EditorSetValue(2.5);
  EXPECT_EQ(d.Key(), "key");
  EXPECT_EQ(d.Value(), "2.5");
}

TEST_F(DataTransmissionTest, ALateAnswerIsATimeOutReportedAsAnError) {
  SeedCookie();
  // The delay of 5.2 s lies just beyond the 5 s limit, so a report that waited for the answer
  // would miss the 5.1 s bound below.
  rig.server.SetFaults({{kLogPath, {{"delay_ms", 5200}}}});
  LogCapture log;
  const Outcome outcome = MakeOutcome();
  int own_errors = 0, own_successes = 0;
  // An outcome can carry callbacks of its own; they run in addition to the shared ones, so a
  // time-out has to raise each error counter by exactly one.
  outcome->on_error = [&] { ++own_errors; };
  outcome->on_success = [&] { ++own_successes; };
  const double started = rig.engine->time();
  RunToEnd(DataTransmission::LogToServer(*rig.engine, {}, outcome), outcome, 8);
  EXPECT_TRUE(outcome->timed_out());
  // Given up on the game clock at 5 s (the watcher ends a frame after it sees the time out).
  EXPECT_GE(rig.engine->time() - started, 5.0);
  EXPECT_LT(rig.engine->time() - started, 5.1);
  // The shared flag is what tells a time-out from other errors for code that only has the shared
  // callback.
  EXPECT_TRUE(DataTransmission::IsTimeout);
  EXPECT_EQ(calls.error, 1);
  EXPECT_EQ(calls.success, 0);
  EXPECT_EQ(own_errors, 1);
  EXPECT_EQ(own_successes, 0);
  ASSERT_FALSE(log.lines().empty());
  // rfind with position 0 tests for a prefix, which leaves the rest of the message open.
  EXPECT_EQ(log.lines().back().rfind("warning: DataTransmission-->IPostRequest Warning!!!", 0), 0u);
}

// Both methods must report the server's status the same way, with the code and the text "HTTP
// 500", and must not set the time-out flag.
TEST_F(DataTransmissionTest, AnHttpErrorRunsTheErrorCallbackOnce) {
  SeedCookie();
  rig.server.SetFaults({{"/api/report.php", {{"status", 500}}}});
  for (bool post : {true, false}) {
    // A new counter for each round takes over the shared callbacks and clears them when the round
    // ends, so the fixture's own counter receives nothing in this test.
    SharedCalls fresh;
    const Outcome outcome = MakeOutcome();
    RunToEnd(
        post ? DataTransmission::IPostRequest(*rig.engine, rig.Url("/api/report.php"), {}, outcome)
             : DataTransmission::IGetRequest(*rig.engine, rig.Url("/api/report.php"), {}, outcome),
        outcome);
    EXPECT_EQ(outcome->result, TransmissionResult::Error) << post;
    EXPECT_EQ(outcome->response_code, 500) << post;
    EXPECT_EQ(outcome->error, "HTTP 500") << post;
    EXPECT_FALSE(DataTransmission::IsTimeout) << post;
    EXPECT_EQ(fresh.error, 1) << post;
    EXPECT_EQ(fresh.success, 0) << post;
  }
}

// The exception from the shared callback must not escape the sequence. The request itself
// succeeded, so the outcome stays a success and its own callback still runs; the thrown text
// "boom" appears only in the warning.
TEST_F(DataTransmissionTest, ACallbackThatThrowsIsLoggedAndTheSequenceEnds) {
  SeedCookie();
  // Replaces the fixture's counting callback; the fixture's destructor empties it again.
  DataTransmission::SuccessAction = [] { throw std::runtime_error("boom"); };
  LogCapture log;
  const Outcome outcome = MakeOutcome();
  bool own = false;
  outcome->on_success = [&] { own = true; };
  RunToEnd(DataTransmission::LogToServer(*rig.engine, {}, outcome), outcome);
  EXPECT_TRUE(outcome->succeeded());
  EXPECT_TRUE(own);
  EXPECT_NE(std::find(log.lines().begin(), log.lines().end(),
                      "warning: DataTransmission: a callback failed: boom"),
            log.lines().end());
}

// Two requests overlap on one object and end in the opposite order to their start: the first is
// held back 800 ms, while the second gets a 404 for a page that does not exist. Results kept in
// shared state would mix them up, so each outcome is checked for its own result, body or code, and
// callbacks.
TEST_F(DataTransmissionTest, RequestsInFlightEachReadTheirOwnOutcome) {
  SeedCookie();
  // The slow one succeeds after the fast one has failed.
  rig.server.SetFaults({{"/api/report.php", {{"delay_ms", 800}}}});
  const Outcome slow = MakeOutcome();
  const Outcome fast = MakeOutcome();
  int slow_ok = 0, fast_err = 0, slow_err = 0, fast_ok = 0;
  slow->on_success = [&] { ++slow_ok; };
  slow->on_error = [&] { ++slow_err; };
  fast->on_success = [&] { ++fast_ok; };
  fast->on_error = [&] { ++fast_err; };
  const SequenceHandle a = host.StartSequence(
      DataTransmission::IGetRequest(*rig.engine, rig.Url("/api/report.php"), {}, slow));
  const SequenceHandle b = host.StartSequence(
      DataTransmission::IPostRequest(*rig.engine, rig.Url("/api/missing.php"), {}, fast));
  ASSERT_TRUE(rig.Pump([&] { return !a.Running() && !b.Running(); }));
  EXPECT_EQ(slow->result, TransmissionResult::Success);
  EXPECT_EQ(slow->body, "ok");
  EXPECT_EQ(fast->result, TransmissionResult::Error);
  EXPECT_EQ(fast->response_code, 404);
  // One success from the slow request and one error from the fast one make 2; a callback delivered
  // to the wrong outcome would show up in the sum below.
  EXPECT_EQ(slow_ok + fast_err, 2);
  EXPECT_EQ(slow_err + fast_ok, 0);
  // The shared callbacks, in contrast, see both requests.
  EXPECT_EQ(calls.success, 1);
  EXPECT_EQ(calls.error, 1);
}

// Only a final path segment that is exactly "velmarisk" is removed, with or without its closing
// slash. The same text in the host name stays, as do the port and an earlier segment such as "a",
// and "velmarisk2" does not match. The result ends in a slash even when the input has none, except
// that an empty base stays empty.
TEST(DataTransmissionRoot, TheLogServerRootDropsOnlyThePathSegment) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://content.example/velmarisk/", "https://content.example/"},
      {"https://velmarisk.example/velmarisk/", "https://velmarisk.example/"},
      {"https://velmarisk.example:8443/velmarisk", "https://velmarisk.example:8443/"},
      {"https://host/a/velmarisk/", "https://host/a/"},
      {"https://host/velmarisk2/", "https://host/velmarisk2/"},
      {"https://host/", "https://host/"},
      {"https://host", "https://host/"},
      {"", ""},
  };
  for (const auto& [base, root] : cases)
    EXPECT_EQ(DataTransmission::LogServerRoot(base), root) << base;
}

// The engine is built by hand here, since no request is sent. Audio, preferences and configuration
// are handed over as pointers, so they are declared first and outlive the engine.
TEST(DataTransmissionRoot, TheLogAddressFollowsTheSwitchToTheFallback) {
  HeadlessAudio audio;
  MemoryPrefs prefs;
  ServiceConfig config;
  config.content_host = "velmarisk.example";
  config.fallback_host = "fallback.example:8443";
  Engine engine(Platform{.audio = &audio, .prefs = &prefs, .services = &config});
  engine.AdoptScene(std::make_unique<Scene>(engine, "T"));
  EXPECT_EQ(DataTransmission::LogUrl(engine), "https://velmarisk.example/api/escape/appli_log.php");
  // One reported failure moves the content address to the fallback host. The second LogUrl call
  // follows it, port included, so the address must be worked out anew and not kept from the first
  // call.
  ServerExamination::Instance(engine).RequestWWWFaild();
  EXPECT_EQ(DataTransmission::LogUrl(engine),
            "https://fallback.example:8443/api/escape/appli_log.php");
}

// The platform has neither preferences nor a service configuration; the result must be an empty
// address, not one built from an empty host.
TEST(DataTransmissionRoot, WithoutAContentServerThereIsNoLogAddress) {
  HeadlessAudio audio;
  Engine engine(Platform{.audio = &audio});
  engine.AdoptScene(std::make_unique<Scene>(engine, "T"));
  EXPECT_EQ(DataTransmission::LogUrl(engine), "");
}

// --- the placed player-data transmission ---

class PlayerDataTest : public DataTransmissionTest {
 protected:
  // Places the component with its address in the configuration and the send switch set before
  // Awake. The pointer belongs to the rig's object. auto_start is left alone, which the test
  // without it relies on.
  DataTransmission* Place(bool send) {
    rig.config.member_check_url = rig.Url("/api/member.php");
    auto& d = rig.Make("Member").Add<DataTransmission>();
    d.transmission = send;
    d.Awake();
    return &d;
  }
};

// The summary is a small query packed into the single field "d". The hash is encoded inside it, so
// "ab&cd" is still "ab%26cd" after the form itself has been decoded; left raw, the ampersand would
// end myHash early when the summary is taken apart. No cookie is seeded, and the request goes out
// all the same.
TEST_F(PlayerDataTest, DataCreatePostsTheSummaryAsOneField) {
  DataTransmission* d = Place(true);
  rig.prefs.SetString("hash", "ab&cd");
  const Outcome outcome = MakeOutcome();
  RunToEnd(d->DataCreate(outcome), outcome);
  EXPECT_TRUE(outcome->succeeded()) << outcome->error;
  EXPECT_EQ(outcome->body, "member ok");
  const auto logged = rig.server.RequestsTo("/api/member.php");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(FormOf(logged[0]), (Pairs{{"d", "myHash=ab%26cd&os=android&version=100"}}));
  EXPECT_FALSE(d->busy.shown());
  EXPECT_EQ(d->busy.shows(), 1);
  EXPECT_EQ(calls.success + calls.error, 0);  // no shared callback for the summary
}

// Here the values travel as separate form fields, without the number that the summary calls
// version. No "hash" preference is written, so the default is sent.
TEST_F(PlayerDataTest, DataCreateToFromPostsTheFieldsWithTheDefaultHash) {
  DataTransmission* d = Place(true);
  const Outcome outcome = MakeOutcome();
  RunToEnd(d->DataCreateToFrom(outcome), outcome);
  const auto logged = rig.server.RequestsTo("/api/member.php");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(FormOf(logged[0]), (Pairs{{"myHash", "000000000000"}, {"os", "android"}}));
}

// The outcome is NotSent, yet the indicator has been shown once and is hidden again, just as after
// a real request.
TEST_F(PlayerDataTest, WithTransmissionOffNothingIsSentButTheIndicatorShowsAndHides) {
  DataTransmission* d = Place(false);
  const Outcome outcome = MakeOutcome();
  RunToEnd(d->DataCreate(outcome), outcome);
  EXPECT_EQ(outcome->result, TransmissionResult::NotSent);
  EXPECT_EQ(d->busy.shows(), 1);
  EXPECT_FALSE(d->busy.shown());
  rig.PumpFor(0.2);
  EXPECT_TRUE(rig.server.RequestsTo("/api/member.php").empty());
}

// The bound is lowered to 1 s against a 2 s delay to keep the test short, and the warning names
// the bound that was in force.
TEST_F(PlayerDataTest, TheSummaryIsBoundedAndATimeOutIsAnError) {
  DataTransmission* d = Place(true);
  d->timeout_seconds = 1;
  rig.server.SetFaults({{"/api/member.php", {{"delay_ms", 2000}}}});
  LogCapture log;
  const Outcome outcome = MakeOutcome();
  RunToEnd(d->DataCreate(outcome), outcome, 5);
  EXPECT_TRUE(outcome->timed_out());
  EXPECT_NE(
      std::find(log.lines().begin(), log.lines().end(), "warning: エラー : no answer within 1 s"),
      log.lines().end());
}

TEST_F(PlayerDataTest, AutoRunsTheSummaryOnceWhenTheSceneStarts) {
  rig.config.member_check_url = rig.Url("/api/member.php");
  auto& d = rig.Make("Member").Add<DataTransmission>();
  d.transmission = true;
  // Set before the first frame, because the automatic run is decided when the component starts.
  d.auto_start = true;
  d.Awake();
  // The scene's first frame starts its components.
  ASSERT_TRUE(rig.Pump([&] { return !rig.server.RequestsTo("/api/member.php").empty(); }));
  // Leaves time for a second run, which must not come.
  rig.PumpFor(0.5);
  EXPECT_EQ(rig.server.RequestsTo("/api/member.php").size(), 1u);
}

// The counterpart to the test above: sending is allowed, but nobody asks for it.
TEST_F(PlayerDataTest, WithoutAutoNothingIsSentAtStart) {
  Place(true);
  rig.PumpFor(0.5);
  EXPECT_TRUE(rig.server.RequestsTo("/api/member.php").empty());
}

TEST_F(PlayerDataTest, WithoutAnAddressNothingIsSent) {
  auto& d = rig.Make("Member").Add<DataTransmission>();
  d.transmission = true;
  // The text "None" counts as no address. Sending is switched on, so the missing address is the
  // only reason for NotSent.
  d.member_check_url = "None";
  d.Awake();  // the configuration has none either
  const Outcome outcome = MakeOutcome();
  RunToEnd(d.DataCreate(outcome), outcome);
  EXPECT_EQ(outcome->result, TransmissionResult::NotSent);
  rig.PumpFor(0.2);
  EXPECT_TRUE(rig.server.Requests().empty());
}

}  // namespace
}  // namespace qm::test
