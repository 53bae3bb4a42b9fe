/*
 * Runs the server over HTTPS and checks how it answers, logs, stores and fails on demand. Most
 * tests call Boot, talk to the server through Client or PostForm, and then look at the response,
 * the JSON log or the SQLite store in the state folder. Fault tests install a set of faults
 * through the admin path or a start-up file, and each new set replaces the previous one. Where a
 * test reads the log or reopens the database, it destroys the server first. The last test uses the
 * fault table directly, without a server.
 */
#include "server/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/server/server_fixture.h"

namespace qm::server {
namespace {

TEST_F(ServerTest, AnswersGetsFromTheDataFolderAndUnknownPathsWith404) {
  Boot();
  struct Case {
    std::string target;
    int status;
    std::string file;  // under the data folder; empty for a 404
    std::string type;
  };
  // The 404 rows cover a missing file, a folder and two targets with "..", one of which climbs
  // above the root.
  const Case cases[] = {
      {"/app/quenmora/init.php?installsend=1&os=android&version=100&bundle=b&lang=Japanese", 200,
       "app/quenmora/init.php", "application/json"},
      {"/velmarisk/json/adcheck.php?version=100&os=android", 200, "velmarisk/json/adcheck.php",
       "text/plain; charset=utf-8"},
      {"/app/orvoads.php?appid=b&version=100&os=Android", 200, "app/orvoads.php",
       "text/html; charset=utf-8"},
      {"/velmarisk/init_and.php?version=100", 200, "velmarisk/init_and.php", "application/xml"},
      {"/velmarisk/json/nothing.json", 404, "", ""},
      {"/app/quenmora/", 404, "", ""},
      {"/app/../README.md", 404, "", ""},
      {"/../CMakeLists.txt", 404, "", ""},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto res = client->Get(c.target);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    // Only found files have a body and type to compare; for a 404 the status is enough.
    if (!c.file.empty()) {
      EXPECT_EQ(res->body, Slurp(fs::path(QM_SERVER_DATA_DIR) / c.file));
      EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
    }
  }
}

TEST_F(ServerTest, DefaultBootAnswerHoldsEveryMemberAsText) {
  Boot();
  auto res = Client()->Get("/app/quenmora/init.php?installsend=9&os=android");
  ASSERT_TRUE(res);
  const auto answer = nlohmann::json::parse(res->body);
  for (const char* key : {"apply", "attribution", "jisha_webview", "pause_limit_secound",
                          "menu_limit_secound", "menu_limit_count", "ads_kidou"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(answer.contains(key));
    EXPECT_TRUE(answer[key].is_string());
  }
  // std::stoi throws if the text does not begin with a number, or if the number does not fit an
  // int.
  EXPECT_NO_THROW((void)std::stoi(answer["menu_limit_count"].get<std::string>()));
}

// The client is built by hand because Client() would install the CA. Checking the error code tells
// a refused certificate from a server that could not be reached.
TEST_F(ServerTest, ClientWithoutTheCaRefusesTheServer) {
  Boot();
  httplib::SSLClient stranger("127.0.0.1", port_);
  stranger.enable_server_certificate_verification(true);
  auto res = stranger.Get("/app/quenmora/init.php");
  EXPECT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
}

TEST_F(ServerTest, CertificatesAreMadeOnceAndReused) {
  Boot();
  // The content is copied, not the path, because the second server may write to the same file.
  const std::string ca = Slurp(server_->certs().ca_cert);
  ASSERT_NE(ca.find("BEGIN CERTIFICATE"), std::string::npos);
  // The second Boot uses the same state_ folder, so it finds what the first server left there. The
  // request afterwards shows that the server's certificate still verifies against the unchanged
  // CA.
  server_.reset();
  Boot();
  EXPECT_EQ(Slurp(server_->certs().ca_cert), ca);
  auto res = Client()->Get("/velmarisk/json/adcheck.php");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
}

TEST_F(ServerTest, PostedFormsAreStoredAsWrittenInOrder) {
  Boot();
  // The second form holds what careless handling would damage: quotes and SQL, separators,
  // Japanese text and an empty value. FormBody turns the '%' of "%20" into "%25", so it must come
  // back as those three characters, not as a space.
  const Form sent[] = {
      {{"hash", "abc+/=="}, {"os", "android"}, {"aid", "12345"}, {"clearstage", "3"}},
      {{"hash", "it's \"quoted\"'); DROP TABLE requests;--"},
       {"com", "a&b=c %20 クッキー"},
       {"empty", ""}},
  };
  auto client = Client();
  for (const auto& form : sent) {
    auto res = client->Post("/api/escape/appli_log.php", FormBody(form),
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "ok\n");
  }
  // A POST to a path without an answer is refused and not stored.
  auto res = client->Post("/api/escape/unknown.php", "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  // The server is destroyed before its database is opened again, so the forms are read from what
  // it left on disk.
  server_.reset();

  Store reopened(state_ / "received.sqlite3");
  const std::vector<Form> stored = reopened.FormsFor("/api/escape/appli_log.php");
  // Fatal because both elements are indexed below. Form equality covers the order of the fields as
  // well as their content.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], sent[0]);
  EXPECT_EQ(stored[1], sent[1]);
  EXPECT_TRUE(reopened.FormsFor("/api/escape/unknown.php").empty());
}

// Sends a GET, a POST and a request for an unknown path, then expects exactly three lines in that
// order.
TEST_F(ServerTest, LogsEachRequestAsOneJsonLine) {
  Boot();
  auto client = Client();
  // The quotes must be escaped in the log, or the line would not parse as JSON.
  httplib::Headers headers{{"X-Probe", "value \"with\" quotes"}};
  ASSERT_TRUE(client->Get("/velmarisk/json/jsoncheck.php?version=100&os=android", headers));
  ASSERT_TRUE(client->Post("/api/escape/appli_log.php", "hash=h%26&os=android&clearstage=2",
                           "application/x-www-form-urlencoded"));
  ASSERT_TRUE(client->Get("/missing"));
  // Stopping the server first means the log is read when nothing writes to it any more.
  server_.reset();

  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["method"], "GET");
  EXPECT_EQ(lines[0]["path"], "/velmarisk/json/jsoncheck.php");
  EXPECT_EQ(lines[0]["query"], "version=100&os=android");
  EXPECT_EQ(lines[0]["headers"]["X-Probe"], "value \"with\" quotes");
  // A request without a form logs an empty array, not null and not a missing member.
  EXPECT_EQ(lines[0]["form"], nlohmann::json::array());
  // The client did not send this name; httplib itself adds it to the headers on the server side.
  EXPECT_FALSE(lines[0]["headers"].contains("REMOTE_ADDR"));

  EXPECT_EQ(lines[1]["method"], "POST");
  EXPECT_EQ(lines[1]["path"], "/api/escape/appli_log.php");
  EXPECT_EQ(lines[1]["query"], "");
  EXPECT_EQ(lines[1]["headers"]["Content-Type"], "application/x-www-form-urlencoded");
  // The form is logged as pairs in the order sent, with the values decoded: "h%26" becomes "h&".
  EXPECT_EQ(lines[1]["form"],
            nlohmann::json::parse(R"([["hash","h&"],["os","android"],["clearstage","2"]])"));

  EXPECT_EQ(lines[2]["path"], "/missing");
}

TEST_F(ServerTest, InjectedStatusAppliesToItsPathOnly) {
  struct Case {
    std::string faults;
    int log_status;
    int boot_status;
  };
  // Each row replaces the faults of the row before it, and the last one clears them. The 302 is
  // seen as it is because an httplib client does not follow redirects unless told to.
  const Case cases[] = {
      {R"({"/api/escape/appli_log.php": {"status": 503}})", 503, 200},
      {R"({"/app/quenmora/init.php": {"status": 500}})", 200, 500},
      {R"({"/app/quenmora/init.php": {"status": 404}, "/api/escape/appli_log.php": {"status": 302}})",
       302, 404},
      {R"({})", 200, 200},
  };
  Boot();
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    SetFaults(c.faults);
    auto log = client->Post("/api/escape/appli_log.php", "clearstage=1",
                            "application/x-www-form-urlencoded");
    auto boot = client->Get("/app/quenmora/init.php?installsend=1");
    ASSERT_TRUE(log);
    ASSERT_TRUE(boot);
    EXPECT_EQ(log->status, c.log_status);
    EXPECT_EQ(boot->status, c.boot_status);
  }
}

TEST_F(ServerTest, FaultsComeFromTheFileGivenAtStart) {
  // Can be written before Boot because SetUp has already created the folder.
  const fs::path file = state_ / "faults.json";
  std::ofstream(file) << R"({"/velmarisk/json/adcheck.php": {"status": 502}})";
  Boot(file);
  auto res = Client()->Get("/velmarisk/json/adcheck.php");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 502);
}

TEST_F(ServerTest, BadFaultsAreRefusedNamingTheMember) {
  Boot();
  struct Case {
    std::string faults;
    std::string message;
  };
  // Each message is matched as a part of the answer. The first row also requires the path in front
  // of the member.
  const Case cases[] = {
      {R"({"/a": {"status": 42}})", "\"/a\": bad member \"status\": 42"},
      {R"({"/a": {"delay_ms": -1}})", "bad member \"delay_ms\": -1"},
      {R"({"/a": {"slow": true}})", "bad member \"slow\""},
      {R"({"/a": 5})", "\"/a\": expected an object"},
      {R"([1])", "expected an object of paths"},
      {R"({"/a": )", "not JSON"},
  };
  auto client = Client();
  // Installs a working fault first, so the request after the loop can show that none of the
  // refused sets replaced or cleared it.
  SetFaults(R"({"/velmarisk/json/adcheck.php": {"status": 500}})");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    auto res = client->Post(kFaultsAdminPath, c.faults, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find(c.message), std::string::npos) << res->body;
  }
  // A refused set leaves the faults in place.
  auto res = client->Get("/velmarisk/json/adcheck.php");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);

  const fs::path file = state_ / "bad.json";
  std::ofstream(file) << R"({"/a": {"drop": "yes"}})";
  // The old server must be gone before Boot builds a new one on the same state folder; Boot alone
  // would create the new one while the old one still exists.
  server_.reset();
  try {
    Boot(file);
    FAIL() << "a bad faults file was accepted";
  } catch (const std::runtime_error& e) {
    // The message has to name the file, since a failed start has no response to carry the reason.
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

TEST_F(ServerTest, InjectedDelayOutlastsAShortReadTimeout) {
  Boot();
  SetFaults(R"({"/velmarisk/json/adcheck.php": {"delay_ms": 1500}})");
  // The client gives up after 200 ms, long before the 1500 ms delay ends. The Read error shows
  // that the connection was made and only the answer was late.
  auto impatient = Client(200)->Get("/velmarisk/json/adcheck.php");
  EXPECT_FALSE(impatient);
  EXPECT_EQ(impatient.error(), httplib::Error::Read);
  // Other paths answer a client just as impatient, and a patient one gets the delayed answer.
  auto other = Client(200)->Get("/app/quenmora/init.php");
  ASSERT_TRUE(other) << httplib::to_string(other.error());
  auto patient = Client(10000)->Get("/velmarisk/json/adcheck.php");
  ASSERT_TRUE(patient) << httplib::to_string(patient.error());
  EXPECT_EQ(patient->body, "1");
}

// A stop does not wait for the answers held back: the server of a finished test run goes at once.
TEST_F(ServerTest, StoppingEndsTheAnswersHeldBack) {
  Boot();
  SetFaults(R"({"/velmarisk/json/adcheck.php": {"delay_ms": 60000}})");
  // The 70 s timeout outlasts the 60 s delay, so the client cannot end the wait by itself. What it
  // receives does not matter here, only that it returns.
  std::thread waiting([this] { Client(70000)->Get("/velmarisk/json/adcheck.php"); });
  // The pause also leaves the thread time to finish Client(), which reads server_, before the
  // reset below.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the request is in
  const auto before = std::chrono::steady_clock::now();
  server_.reset();
  waiting.join();
  // Covers both the stop and the end of the client's wait. Had the stop sat out the delay, close
  // to 60 s would have passed.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
}

TEST_F(ServerTest, GarbageBodyAndDroppedConnection) {
  Boot();
  const std::string boot = Slurp(fs::path(QM_SERVER_DATA_DIR) / "app/quenmora/init.php");
  SetFaults(
      R"({"/app/quenmora/init.php": {"garbage": true}, "/api/escape/appli_log.php": {"drop": true}})");
  auto client = Client();
  auto garbage = client->Get("/app/quenmora/init.php");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 200);
  // The garbage is no shorter than the real answer, so a merely truncated body would not pass.
  EXPECT_GE(garbage->body.size(), boot.size());
  EXPECT_NE(garbage->body, boot);
  // accept returns false for invalid JSON where parse would throw.
  EXPECT_FALSE(nlohmann::json::accept(garbage->body));

  auto dropped = Client()->Post("/api/escape/appli_log.php", "clearstage=1",
                                "application/x-www-form-urlencoded");
  // A dropped connection gives no response at all, not even an error status.
  EXPECT_FALSE(dropped);
}

// Seconds since the epoch of a stored time "2026-12-25T11:40:19.123Z"; -1 if it is not one.
long long StoredSeconds(const std::string& time) {
  std::tm tm{};
  int millis = 0;
  char zone = 0;
  // Eight conversions must succeed. The widths are only upper limits, so "2026-1-5T..." would scan
  // as well; the length of 24 rules out such short forms and anything after the 'Z'.
  if (std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c", &tm.tm_year, &tm.tm_mon,
                  &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &millis, &zone) != 8 ||
      zone != 'Z' || time.size() != 24) {
    return -1;
  }
  // std::tm counts years from 1900 and months from 0: 2026 becomes 126 and December becomes 11.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  // timegm reads the fields as UTC; mktime would shift them by the local time zone. The
  // milliseconds are dropped.
  return static_cast<long long>(timegm(&tm));
}

// Whole seconds, the same unit StoredSeconds returns.
long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST_F(ServerTest, ReceivedRequestsReadBackWithTheirPathQueryFormAndTime) {
  Boot();
  const long long before = NowSeconds();
  auto client = Client();
  const Form clear = {
      {"hash", "c2VjcmV0+/="}, {"os", "android"}, {"aid", "12345"}, {"clearstage", "4"}};
  const Form summary = {{"d", "myHash=000000000000&os=android&version=100"}};
  const Form summary_fields = {{"myHash", "000000000000"}, {"os", "android"}};
  ASSERT_TRUE(PostForm("/api/escape/appli_log.php", clear));
  ASSERT_TRUE(PostForm("/api/escape/member_check.php", summary));
  ASSERT_TRUE(PostForm("/api/escape/member_check.php", summary_fields));
  ASSERT_TRUE(client->Get("/api/escape/appli_data.php?mode=goal&key=Goal3&count=1"));
  ASSERT_TRUE(client->Get("/api/escape/appli_data.php?mode=login&key=20261225&count=1"));
  // Requests no file answers are not kept.
  ASSERT_TRUE(client->Get("/api/escape/nothing.php?mode=goal"));
  // The 404 still counts as a response, so the assertion only requires that the request got
  // through.
  ASSERT_TRUE(PostForm("/api/escape/nothing.php", clear));
  const long long after = NowSeconds();

  struct Expected {
    std::string path, method, query;
    Form form;
  };
  // Listed path by path in the order `check` visits them, and within a path in the order sent. A
  // request added above needs its row at the matching place.
  const std::vector<Expected> expected = {
      {"/api/escape/appli_log.php", "POST", "", clear},
      {"/api/escape/member_check.php", "POST", "", summary},
      {"/api/escape/member_check.php", "POST", "", summary_fields},
      {"/api/escape/appli_data.php", "GET", "mode=goal&key=Goal3&count=1", {}},
      {"/api/escape/appli_data.php", "GET", "mode=login&key=20261225&count=1", {}},
  };
  auto check = [&](Store& store) {
    // Runs on across the three paths, so the final comparison catches requests that were not
    // stored, as the assertion in the loop catches extra ones.
    size_t next = 0;
    for (const char* path : {"/api/escape/appli_log.php", "/api/escape/member_check.php",
                             "/api/escape/appli_data.php"}) {
      for (const Received& got : store.ReceivedOn(path)) {
        ASSERT_LT(next, expected.size()) << "more requests stored than sent";
        const Expected& want = expected[next++];
        SCOPED_TRACE(want.path + " " + want.query);
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.method, want.method);
        EXPECT_EQ(got.query, want.query);
        EXPECT_EQ(got.form, want.form);
        const long long at = StoredSeconds(got.time);
        // StoredSeconds gives -1 for a malformed time, which fails here too. One second of slack
        // is allowed on either side.
        EXPECT_GE(at, before - 1) << got.time;
        EXPECT_LE(at, after + 1) << got.time;
      }
    }
    EXPECT_EQ(next, expected.size());
    EXPECT_TRUE(store.ReceivedOn("/api/escape/nothing.php").empty());
    // The forms alone: the POSTs of a path, the GETs left out.
    EXPECT_EQ(store.FormsFor("/api/escape/member_check.php"),
              (std::vector<Form>{summary, summary_fields}));
    EXPECT_TRUE(store.FormsFor("/api/escape/appli_data.php").empty());
  };
  check(server_->store());  // while serving
  server_.reset();
  Store reopened(state_ / "received.sqlite3");
  check(reopened);  // and from the file
}

TEST_F(ServerTest, ARequestRefusedByAFaultStatusIsNotStored) {
  struct Case {
    std::string faults;
    int status;
    bool stored;
  };
  // Rows with a 4xx or 5xx status expect nothing stored. A garbled body or a 204 still leaves the
  // request in the store.
  const Case cases[] = {
      {R"({"/api/escape/appli_log.php": {"status": 503}})", 503, false},
      {R"({"/api/escape/appli_log.php": {"status": 404}})", 404, false},
      {R"({"*": {"status": 500}})", 500, false},
      // The server took it and its answer got lost on the way: kept.
      {R"({"/api/escape/appli_log.php": {"garbage": true}})", 200, true},
      {R"({"/api/escape/appli_log.php": {"status": 204}})", 204, true},
      {R"({})", 200, true},
  };
  Boot();
  // Gives each request its own number, so the last stored form can be told from one left by an
  // earlier row: after row 4 stores "4", row 5 must find "5".
  int stage = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    SetFaults(c.faults);
    const std::string sent = std::to_string(++stage);
    auto res = PostForm("/api/escape/appli_log.php", {{"clearstage", sent}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    const auto forms = server_->store().FormsFor("/api/escape/appli_log.php");
    // The emptiness test comes first because back() needs an element, and the first three rows
    // store nothing.
    const bool stored = !forms.empty() && forms.back() == Form{{"clearstage", sent}};
    EXPECT_EQ(stored, c.stored);
  }
}

TEST_F(ServerTest, TheWildcardFaultAppliesToEveryPathWithoutAnEntryOfItsOwn) {
  Boot();
  // The empty entry for adcheck.php injects nothing, yet it is enough to exempt that path from the
  // wildcard.
  SetFaults(R"({"*": {"status": 503}, "/velmarisk/json/adcheck.php": {}})");
  struct Case {
    std::string target;
    int status;
  };
  // The unknown path expects 503, not 404: the fault applies even where no file would answer.
  const Case cases[] = {
      {"/app/quenmora/init.php?installsend=1", 503},
      {"/velmarisk/json/jsoncheck.php?version=100&os=android", 503},
      {"/tovelkar/questionnaire.txt", 503},
      {"/no/such/answer", 503},
      {"/velmarisk/json/adcheck.php?version=100&os=android", 200},  // its own entry wins
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto res = client->Get(c.target);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
  // The wildcard covers POSTs as well as GETs.
  auto share = PostForm("/velmarisk/share/str.php", {{"com", "1"}});
  ASSERT_TRUE(share);
  EXPECT_EQ(share->status, 503);

  // Every body garbled, and the admin path still answers to clear it.
  SetFaults(R"({"*": {"garbage": true}})");
  const std::string list = Slurp(kShippedData / "velmarisk/json/jsoncheck.php");
  auto garbled = client->Get("/velmarisk/json/jsoncheck.php");
  ASSERT_TRUE(garbled);
  EXPECT_NE(garbled->body, list);
  // An empty object removes the wildcard, and the same request gets the shipped list again.
  SetFaults("{}");
  auto clean = client->Get("/velmarisk/json/jsoncheck.php");
  ASSERT_TRUE(clean);
  EXPECT_EQ(clean->body, list);
}

TEST(Faults, TheWildcardEntryGivesItsDelayToEveryOtherPath) {
  Faults faults;
  faults.Replace(R"({"*": {"delay_ms": 250}, "/fast": {"status": 500}})", "test");
  for (const char* path : {"/app/quenmora/init.php", "/velmarisk/json/webview.json", "/"}) {
    SCOPED_TRACE(path);
    const auto fault = faults.Find(path);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->delay_ms, 250);
    // A status of 0 means that the entry named none.
    EXPECT_EQ(fault->status, 0);
  }
  const auto own = faults.Find("/fast");
  ASSERT_TRUE(own);
  // A path's own entry is not merged with the wildcard: "/fast" names only a status, so its delay
  // stays 0 instead of taking over the 250.
  EXPECT_EQ(own->delay_ms, 0);
  EXPECT_EQ(own->status, 500);
  // Replace discards the old set, wildcard included, so a path without an entry now finds nothing.
  faults.Replace(R"({"/fast": {"status": 500}})", "test");
  EXPECT_FALSE(faults.Find("/app/quenmora/init.php"));
}

}  // namespace
}  // namespace qm::server
