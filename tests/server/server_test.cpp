#include "server/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace qm::server {
namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() /
                 ("qm_server_" + name + "_" + std::to_string(rd()) + std::to_string(rd()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = FreshDir("state");
    log_ = state_ / "requests.jsonl";
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(state_);
  }

  void Boot(fs::path faults_file = {}) {
    server_ = std::make_unique<Server>(
        Options{QM_SERVER_DATA_DIR, state_, log_, std::move(faults_file), 0});
    port_ = server_->Start();
  }

  std::unique_ptr<httplib::SSLClient> Client(int read_timeout_ms = 5000) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    client->set_ca_cert_path(server_->certs().ca_cert.c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(0, read_timeout_ms * 1000);
    return client;
  }

  std::vector<nlohmann::json> LogLines() {
    std::vector<nlohmann::json> lines;
    std::istringstream in(Slurp(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  void SetFaults(const std::string& json) {
    auto res = Client()->Post(kFaultsAdminPath, json, "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
  }

  fs::path state_;
  fs::path log_;
  std::unique_ptr<Server> server_;
  int port_ = 0;
};

TEST_F(ServerTest, AnswersGetsFromTheDataFolderAndUnknownPathsWith404) {
  Boot();
  struct Case {
    std::string target;
    int status;
    std::string file;  // under the data folder; empty for a 404
    std::string type;
  };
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
  for (const char* key : {"apply", "jisha_webview", "pause_limit_secound", "menu_limit_secound",
                          "menu_limit_count", "ads_kidou"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(answer.contains(key));
    EXPECT_TRUE(answer[key].is_string());
  }
  EXPECT_NO_THROW((void)std::stoi(answer["menu_limit_count"].get<std::string>()));
}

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
  const std::string ca = Slurp(server_->certs().ca_cert);
  ASSERT_NE(ca.find("BEGIN CERTIFICATE"), std::string::npos);
  server_.reset();
  Boot();
  EXPECT_EQ(Slurp(server_->certs().ca_cert), ca);
  auto res = Client()->Get("/velmarisk/json/adcheck.php");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, 200);
}

TEST_F(ServerTest, PostedFormsAreStoredAsWrittenInOrder) {
  Boot();
  const Form sent[] = {
      {{"hash", "abc+/=="}, {"os", "android"}, {"aid", "12345"}, {"clearstage", "3"}},
      {{"hash", "it's \"quoted\"'); DROP TABLE requests;--"},
       {"com", "a&b=c %20 クッキー"},
       {"empty", ""}},
  };
  auto client = Client();
  for (const auto& form : sent) {
    std::string body;
    for (const auto& [key, value] : form) {
      if (!body.empty()) body += '&';
      body += httplib::detail::encode_query_param(key) + "=" +
              httplib::detail::encode_query_param(value);
    }
    auto res = client->Post("/api/escape/appli_log.php", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "ok\n");
  }
  // A POST to a path without an answer is refused and not stored.
  auto res = client->Post("/api/escape/unknown.php", "a=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  server_.reset();

  Store reopened(state_ / "received.sqlite3");
  const std::vector<Form> stored = reopened.FormsFor("/api/escape/appli_log.php");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], sent[0]);
  EXPECT_EQ(stored[1], sent[1]);
  EXPECT_TRUE(reopened.FormsFor("/api/escape/unknown.php").empty());
}

TEST_F(ServerTest, LogsEachRequestAsOneJsonLine) {
  Boot();
  auto client = Client();
  httplib::Headers headers{{"X-Probe", "value \"with\" quotes"}};
  ASSERT_TRUE(client->Get("/velmarisk/json/jsoncheck.php?version=100&os=android", headers));
  ASSERT_TRUE(client->Post("/api/escape/appli_log.php", "hash=h%26&os=android&clearstage=2",
                           "application/x-www-form-urlencoded"));
  ASSERT_TRUE(client->Get("/missing"));
  server_.reset();

  const auto lines = LogLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["method"], "GET");
  EXPECT_EQ(lines[0]["path"], "/velmarisk/json/jsoncheck.php");
  EXPECT_EQ(lines[0]["query"], "version=100&os=android");
  EXPECT_EQ(lines[0]["headers"]["X-Probe"], "value \"with\" quotes");
  EXPECT_EQ(lines[0]["form"], nlohmann::json::array());
  EXPECT_FALSE(lines[0]["headers"].contains("REMOTE_ADDR"));

  EXPECT_EQ(lines[1]["method"], "POST");
  EXPECT_EQ(lines[1]["path"], "/api/escape/appli_log.php");
  EXPECT_EQ(lines[1]["query"], "");
  EXPECT_EQ(lines[1]["headers"]["Content-Type"], "application/x-www-form-urlencoded");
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
  const Case cases[] = {
      {R"({"/a": {"status": 42}})", "\"/a\": bad member \"status\": 42"},
      {R"({"/a": {"delay_ms": -1}})", "bad member \"delay_ms\": -1"},
      {R"({"/a": {"slow": true}})", "bad member \"slow\""},
      {R"({"/a": 5})", "\"/a\": expected an object"},
      {R"([1])", "expected an object of paths"},
      {R"({"/a": )", "not JSON"},
  };
  auto client = Client();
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
  server_.reset();
  try {
    Boot(file);
    FAIL() << "a bad faults file was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

TEST_F(ServerTest, InjectedDelayOutlastsAShortReadTimeout) {
  Boot();
  SetFaults(R"({"/velmarisk/json/adcheck.php": {"delay_ms": 1500}})");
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

TEST_F(ServerTest, GarbageBodyAndDroppedConnection) {
  Boot();
  const std::string boot = Slurp(fs::path(QM_SERVER_DATA_DIR) / "app/quenmora/init.php");
  SetFaults(
      R"({"/app/quenmora/init.php": {"garbage": true}, "/api/escape/appli_log.php": {"drop": true}})");
  auto client = Client();
  auto garbage = client->Get("/app/quenmora/init.php");
  ASSERT_TRUE(garbage);
  EXPECT_EQ(garbage->status, 200);
  EXPECT_GE(garbage->body.size(), boot.size());
  EXPECT_NE(garbage->body, boot);
  EXPECT_FALSE(nlohmann::json::accept(garbage->body));

  auto dropped = Client()->Post("/api/escape/appli_log.php", "clearstage=1",
                                "application/x-www-form-urlencoded");
  EXPECT_FALSE(dropped);
}

}  // namespace
}  // namespace qm::server
