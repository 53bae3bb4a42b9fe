// The reference server started for one test on a data folder (the shipped one by default), with
// a fresh state folder and an HTTPS client trusting its CA. It does not check any answer.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "server/server.h"

namespace qm::server {

namespace fs = std::filesystem;

// Two random numbers in the name keep test processes running side by side apart; anything left
// under the same name is removed first.
inline fs::path FreshDir(const std::string& name) {
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() /
                 ("qm_server_" + name + "_" + std::to_string(rd()) + std::to_string(rd()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Binary mode keeps the bytes unchanged for exact comparison. A file that cannot be opened gives
// an empty string, not an error.
inline std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces an existing file. The temporary stream closes at the end of the statement, so the text
// is written when the function returns.
inline void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// An application/x-www-form-urlencoded body of `form`, fields in order.
inline std::string FormBody(const Form& form) {
  std::string body;
  for (const auto& [key, value] : form) {
    if (!body.empty()) body += '&';
    // Encoding both parts keeps an '&' or '=' inside a value from being read as a separator.
    body +=
        httplib::detail::encode_query_param(key) + "=" + httplib::detail::encode_query_param(value);
  }
  return body;
}

inline const fs::path kShippedData = QM_SERVER_DATA_DIR;

// SetUp only prepares the folder. A test calls Boot itself, so it can first place files in state_,
// and may boot again on the same state.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = FreshDir("state");
    log_ = state_ / "requests.jsonl";
  }
  void TearDown() override {
    // The server goes before the folder that holds its files.
    server_.reset();
    fs::remove_all(state_);
  }

  void Boot(fs::path faults_file = {}, fs::path data_dir = kShippedData) {
    server_ = std::make_unique<Server>(
        Options{std::move(data_dir), state_, log_, std::move(faults_file), 0});
    port_ = server_->Start();
  }

  // Needs a booted server for the port and the CA file.
  std::unique_ptr<httplib::SSLClient> Client(int read_timeout_ms = 5000) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
    client->set_ca_cert_path(server_->certs().ca_cert.c_str());
    client->enable_server_certificate_verification(true);
    // Arguments are seconds and microseconds: 200 ms becomes 200,000.
    client->set_read_timeout(0, read_timeout_ms * 1000);
    return client;
  }

  httplib::Result PostForm(const std::string& path, const Form& form) {
    return Client()->Post(path, FormBody(form), "application/x-www-form-urlencoded");
  }

  // Throws if a line is not valid JSON.
  std::vector<nlohmann::json> LogLines() {
    std::vector<nlohmann::json> lines;
    std::istringstream in(Slurp(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  // The assertions end only this helper, not the calling test.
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

}  // namespace qm::server
