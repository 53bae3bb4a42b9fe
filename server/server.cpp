/*
 * Serves HTTPS on the loopback address and passes each GET and POST to one handler. The handler
 * logs the request, treats the admin path apart, waits out a fault's delay, picks the answer file,
 * records what it answered and applies the body faults last. The constructor validates the
 * folders, faults and TLS files; Start then binds the port and runs the listener on its own
 * thread. Stop wakes delayed handlers before it stops the listener and joins. Handlers can run at
 * the same time, so shared state such as the log and the stop flag sits behind mutexes.
 */
#include "server/server.h"

#include "server/answers.h"

#include <httplib.h>

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace qm::server {
namespace {

// The form fields of an urlencoded body in the order they were sent.
Form ParseForm(const std::string& body) {
  Form form;
  size_t start = 0;
  // The last pair sets start to size + 1, which ends the loop. "a=1&&b" gives {a, 1} and {b, ""}:
  // the empty piece is skipped and a key without "=" gets an empty value.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      const std::string key = pair.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
      // Decoding comes after splitting, so an encoded "&" or "=" stays inside its value. The true
      // argument also turns "+" into a space.
      form.emplace_back(httplib::detail::decode_url(key, true),
                        httplib::detail::decode_url(value, true));
    }
    start = end + 1;
  }
  return form;
}

std::string RawQuery(const std::string& target) {
  const size_t q = target.find('?');
  // Without the npos test, q + 1 would wrap to 0 and return the whole target as the query.
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot read");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixed start state makes the bytes depend on the length alone, so a test sees the same
// garbage each run. The top byte is used because the low bits of such a generator repeat in short
// cycles.
std::string Garbage(size_t length) {
  std::string bytes(length, '\0');
  unsigned state = 0x9e3779b9u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace

// Members are initialised in the order the class declares them: EnsureCertificates creates the
// state folder before store_ opens its database there, and both read options_ after the move into
// it.
Server::Server(Options options)
    : options_(std::move(options)),
      certs_(EnsureCertificates(options_.state_dir)),
      store_(options_.state_dir / "received.sqlite3") {
  if (!std::filesystem::is_directory(options_.data_dir)) {
    throw std::runtime_error(options_.data_dir.string() + ": data folder not found");
  }
  if (const auto problems = CheckAnswers(options_.data_dir); !problems.empty()) {
    std::string message = options_.data_dir.string() + ": the answers have problems:";
    for (const auto& problem : problems) message += "\n  " + problem;
    throw std::runtime_error(message);
  }
  if (!options_.faults_file.empty()) faults_.LoadFile(options_.faults_file);
  if (!options_.log_file.empty()) {
    log_.open(options_.log_file, std::ios::app);
    if (!log_) throw std::runtime_error(options_.log_file.string() + ": cannot open the log");
  }
  http_ =
      std::make_unique<httplib::SSLServer>(certs_.server_cert.c_str(), certs_.server_key.c_str());
  if (!http_->is_valid()) {
    throw std::runtime_error(certs_.server_cert.string() + ": TLS setup failed");
  }

  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    // A prefix test, because a charset may follow the type.
    const bool is_form =
        req.method == "POST" &&
        req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded");
    const Form form = is_form ? ParseForm(req.body) : Form{};
    const std::string query = RawQuery(req.target);

    nlohmann::json line = {{"method", req.method}, {"path", req.path}, {"query", query}};
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : req.headers) {
      // The library adds the socket's addresses as headers; they were not sent.
      if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" ||
          name == "REMOTE_PORT") {
        continue;
      }
      headers[name] = value;
    }
    line["headers"] = headers;
    nlohmann::json fields = nlohmann::json::array();
    for (const auto& [key, value] : form) fields.push_back({key, value});
    line["form"] = fields;
    // Request bytes need not be valid UTF-8; the replace handler substitutes them where the
    // default would throw. Logging this early also covers requests that end in 404 or a fault.
    LogLine(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));

    // Handled before the fault lookup, so that a "*" fault cannot block the request that would
    // clear it.
    if (req.path == kFaultsAdminPath) {
      if (req.method != "POST") {
        res.status = 405;
        return;
      }
      try {
        faults_.Replace(req.body, kFaultsAdminPath);
        res.set_content("ok\n", "text/plain");
      } catch (const std::exception& e) {
        res.status = 400;
        res.set_content(std::string(e.what()) + "\n", "text/plain");
      }
      return;
    }

    const std::optional<Fault> fault = faults_.Find(req.path);
    if (fault && fault->delay_ms > 0) {
      // Held back, but not past the server's stop: a stop ends the wait and the answer.
      std::unique_lock lock(stop_mutex_);
      // True means a stop, false that the delay ran out. The predicate is also tested before the
      // first wait, so a handler arriving after the stop does not wait at all.
      if (stop_cv_.wait_for(lock, std::chrono::milliseconds(fault->delay_ms),
                            [this] { return stopping_; })) {
        res.status = 503;
        return;
      }
    }

    // A variant is chosen by the form's fields first, then by the query's.
    Params params = form;
    for (auto& field : ParseForm(query)) params.push_back(std::move(field));
    std::optional<Answer> answer;
    std::string body;
    std::string type = "text/plain; charset=utf-8";
    try {
      answer = FindAnswer(options_.data_dir, req.path, params);
      if (answer) {
        body = ReadFile(answer->file);
        type = answer->type.empty() ? ContentTypeOf(answer->file, body) : answer->type;
      }
    } catch (const std::exception& e) {
      // The data folder was edited into a broken state while serving.
      std::cerr << "quenmora-server: " << req.path << ": " << e.what() << "\n";
      res.status = 500;
      res.set_content(std::string(e.what()) + "\n", "text/plain; charset=utf-8");
      return;
    }
    if (!answer) {
      res.status = 404;
      body = "not found\n";
    } else {
      res.status = 200;
    }
    // Only the status changes, not the body. It also overrides a 404, yet such a request is still
    // not recorded because answer is empty.
    if (fault && fault->status != 0) res.status = fault->status;
    // What was answered is kept; a request refused by a fault status is not.
    if (answer && res.status < 400) store_.Record(req.method, req.path, query, form);

    // At least 64 bytes, so that a short or empty answer still yields garbage to read.
    if (fault && fault->garbage) body = Garbage(body.size() < 64 ? 64 : body.size());
    if (fault && fault->drop) {
      // Headers promise a body that never comes: the connection closes after them.
      res.set_content_provider(body.size() + 1, type,
                               [](size_t, size_t, httplib::DataSink&) { return false; });
      return;
    }
    res.set_content(body, type);
  };
  http_->Get(R"(.*)", handle);
  http_->Post(R"(.*)", handle);
}

Server::~Server() {
  Stop();
}

int Server::Start() {
  const int port = options_.port == 0
                       ? http_->bind_to_any_port("127.0.0.1")
                       : (http_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1);
  if (port <= 0) {
    throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(options_.port));
  }
  // Both flags are reset before the thread exists, since the thread sets this one and handlers
  // read stopping_.
  listen_ended_ = false;
  {
    std::lock_guard lock(stop_mutex_);
    stopping_ = false;
  }
  thread_ = std::thread([this] {
    // Blocks until the server stops. Setting the flag afterwards lets the wait below end even if
    // serving never began.
    http_->listen_after_bind();
    listen_ended_ = true;
  });
  // stop() before the loop runs would be lost and leave the loop running for good.
  while (!http_->is_running() && !listen_ended_) std::this_thread::yield();
  if (listen_ended_) {
    // Joined before the throw, because destroying a std::thread that is still joinable ends the
    // program.
    thread_.join();
    throw std::runtime_error("cannot serve on 127.0.0.1:" + std::to_string(port));
  }
  return port;
}

// A second call, such as the destructor's after an explicit Stop, finds no thread left to join.
void Server::Stop() {
  {
    // Taking the lock keeps the change from slipping between a handler's test of stopping_ and its
    // wait, where the notification would be lost.
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  if (http_) http_->stop();
  if (thread_.joinable()) thread_.join();
}

void Server::LogLine(const std::string& line) {
  std::lock_guard lock(log_mutex_);
  if (!log_.is_open()) return;
  log_ << line << '\n';
  // Flushed per line, so a reader following the log sees each request at once.
  log_.flush();
}

}  // namespace qm::server
