// The libcurl client against a real server on a free local port.
#include "backends/curl/curl_http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

// Routes are registered before the listening thread starts, and the constructor returns only once
// the accept loop runs, so a test may send requests straight away. Handlers run on the library's
// own threads while the test reads the counters, which is why those are atomic.
class LocalServer {
 public:
  // With a certificate and key it speaks https.
  explicit LocalServer(const std::string& cert = "", const std::string& key = "")
      : owned_(cert.empty() ? std::make_unique<httplib::Server>()
                            : std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())),
        svr_(*owned_),
        scheme_(cert.empty() ? "http" : "https") {
    // The client hanging up mid-answer must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // The library calls the logger after it has written a response, so a count of 2 means two
    // answers have left the server, not merely that two requests have arrived.
    svr_.set_logger([this](const httplib::Request&, const httplib::Response&) { ++answered_; });
    svr_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    svr_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      // The length is given because the text holds a zero byte: built from the bare literal, the
      // string would stop after "a" instead of carrying all four bytes.
      res.set_content(std::string("a\0b\xff", 4), "application/octet-stream");
    });
    svr_.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("server trouble", "text/plain");
    });
    svr_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.body, "text/plain");
    });
    svr_.Post("/field", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_param_value("k") + "|" + req.get_param_value("v"), "text/plain");
    });
    svr_.Get("/query", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_param_value("k") + "|" + req.get_param_value("v"), "text/plain");
    });
    svr_.Get("/header", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(
          req.get_header_value("X-Quenmora-Token") + "|" + req.get_header_value("Accept-Language"),
          "text/plain");
    });
    // /r3 -> /r2 -> /r1 -> /hello
    for (int i = 1; i <= 3; ++i) {
      // The lambda below copies this string, since it is gone at the end of each turn of the loop.
      // The path /rN thus takes exactly N redirects to reach /hello, which the redirect cap cases
      // count on.
      std::string next = i == 1 ? "/hello" : "/r" + std::to_string(i - 1);
      svr_.Get("/r" + std::to_string(i),
               [next](const httplib::Request&, httplib::Response& res) { res.set_redirect(next); });
    }
    svr_.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      // The target arrives percent-decoded from the query, so a test can send the client to a full
      // address on another server or scheme.
      res.set_redirect(req.get_param_value("u"));
    });
    svr_.Get("/slow", [](const httplib::Request& req, httplib::Response& res) {
      // One second is longer than the 0.3 s time-outs used by the tests and far shorter than the
      // 20 s bound in Pump, so the same path serves both for timing out and for a late success.
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      res.set_content("late " + req.get_param_value("id"), "text/plain");
    });
    // A byte every 20 ms for ten seconds, unless the client hangs up first.
    svr_.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
      // One call of the provider produces the whole stream. A client that hangs up shows as a sink
      // that is not writable or a write that fails; only then is stream_cut_ set, and returning
      // false ends the answer.
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        stream_started_ = true;
        for (int i = 0; i < 500; ++i) {
          if (!sink.is_writable() || !sink.write("x", 1)) {
            stream_cut_ = true;
            return false;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        sink.done();
        return true;
      });
    });
    // Binding comes before the thread starts, so port_ is already fixed when the other thread
    // listens and when Url builds an address.
    port_ = svr_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { svr_.listen_after_bind(); });
    // The socket already listens (connections queue); wait for the accept loop all the same.
    while (!svr_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    // The order matters: listen_after_bind returns only after stop, so joining first would block
    // for good. The join also waits for handlers still running, such as a /slow in its sleep.
    svr_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  int answered() const { return answered_; }
  bool stream_started() const { return stream_started_; }
  bool stream_cut() const { return stream_cut_; }
  // Lets one server serve several /stream rounds. Call it only once the earlier stream has been
  // cut, as a provider still running could set the flags again.
  void ResetStream() { stream_started_ = stream_cut_ = false; }

 private:
  // Must stay declared before svr_, which is bound to the object it holds: members are initialised
  // in order of declaration, not in the order of the initialiser list.
  std::unique_ptr<httplib::Server> owned_;
  httplib::Server& svr_;
  std::string scheme_;
  int port_ = -1;
  std::thread thread_;
  std::atomic<int> answered_{0};  // requests the server has finished with
  std::atomic<bool> stream_started_{false}, stream_cut_{false};
};

// Waits in real time, without touching the client, for what its worker does on its own.
bool WaitFor(const std::function<bool()>& pred,
             std::chrono::seconds bound = std::chrono::seconds(10)) {
  // The steady clock keeps the bound right even if the system time is changed during the run. The
  // condition is tested before the time, so one that already holds returns true without a sleep.
  auto give_up = Clock::now() + bound;
  while (!pred()) {
    if (Clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A local port nothing listens on.
int ClosedPort() {
  // Binding to port 0 lets the system pick a free port, and getsockname reads back which one. The
  // socket is closed without ever listening, so a connection to that port is refused rather than
  // left waiting.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Frames until every request is done; a safety bound keeps a broken client from hanging the run.
void Pump(CurlHttp& http, const std::vector<const HttpRequest*>& reqs) {
  // The pointers are borrowed, so the caller must keep its requests alive until this returns.
  // Requests that are already done cost no Update.
  auto give_up = Clock::now() + std::chrono::seconds(20);
  auto all_done = [&] {
    for (auto* r : reqs)
      if (!r->Done()) return false;
    return true;
  };
  while (!all_done()) {
    // A failed ASSERT returns from Pump only, not from the test that called it, so the caller's
    // own checks still run afterwards and may report more failures.
    ASSERT_LT(Clock::now(), give_up) << "requests never finished";
    http.Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The server is declared before the client, so the client is destroyed first and has let go of its
// connections by the time the server waits for its handlers.
class CurlHttpTest : public ::testing::Test {
 protected:
  LocalServer server;
  CurlHttp http;
};

TEST_F(CurlHttpTest, GetAndPostReportTheirCodesAndBodies) {
  struct Case {
    bool post;
    std::string path;
    FormFields form;
    long code;
    std::string body;
  };
  const std::vector<Case> cases = {
      {false, "/hello", {}, 200, "hello"},
      {false, "/bytes", {}, 200, std::string("a\0b\xff", 4)},
      {false, "/missing", {}, 404, ""},
      {false, "/broken", {}, 500, "server trouble"},
      {true, "/echo", {{"name", "ann"}, {"score", "12"}}, 201, "name=ann&score=12"},
      {true, "/echo", {}, 201, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto req = c.post ? http.Post(server.Url(c.path), c.form) : http.Get(server.Url(c.path));
    EXPECT_FALSE(req->Done()) << "a request finishes only in Update";
    Pump(http, {req.get()});
    EXPECT_TRUE(req->Done());
    EXPECT_FALSE(req->Failed()) << req->Error();  // an error code is an answer, not a failure
    EXPECT_EQ(req->ResponseCode(), c.code);
    // Only the 404 case skips the body, because that page is the server library's own. The empty
    // form posted to /echo also expects "", but with code 201, so there the body is compared.
    if (!c.body.empty() || c.code != 404) {
      EXPECT_EQ(req->Body(), c.body);
    }
  }
  EXPECT_EQ(http.InFlight(), 0u);
}

TEST_F(CurlHttpTest, SendsTheRequestHeaders) {
  HttpOptions options;
  options.headers = {{"X-Quenmora-Token", "abc 123"}, {"Accept-Language", "ja"}};
  // Both requests are in flight on one client, one with headers and one without. The plain one
  // must come back as a lone "|", which shows that options belong to a single request and do not
  // leak into the next.
  auto req = http.Get(server.Url("/header"), options);
  auto plain = http.Get(server.Url("/header"));
  Pump(http, {req.get(), plain.get()});
  EXPECT_EQ(req->Body(), "abc 123|ja");
  EXPECT_EQ(plain->Body(), "|");

  // A header that would split the request is refused before anything is sent.
  for (const HttpHeaders& bad :
       std::vector<HttpHeaders>{{{"X-A", "1\r\nX-Injected: 2"}}, {{"X-A: b", "1"}}, {{"", "1"}}}) {
    // The three cases are a value with a line break, a name with a colon, and an empty name. None
    // is pumped: the request must come back already done and failed.
    HttpOptions o;
    o.headers = bad;
    auto r = http.Get(server.Url("/header"), o);
    EXPECT_TRUE(r->Done());
    EXPECT_TRUE(r->Failed());
    EXPECT_NE(r->Error().find("header"), std::string::npos) << r->Error();
  }
  EXPECT_EQ(http.InFlight(), 0u);
}

TEST_F(CurlHttpTest, FollowsRedirectsUpToTheCap) {
  struct Case {
    std::string path;
    int cap;
    bool failed;
    long code;
    std::string body;
  };
  // /r3 needs three redirects, so caps 3 and 5 both reach /hello, while cap 2 runs out at /r1 and
  // fails. Cap 0 is a different case: it is no failure, and the caller gets the 302 itself.
  const std::vector<Case> cases = {
      {"/r1", 1, false, 200, "hello"}, {"/r3", 3, false, 200, "hello"},
      {"/r3", 5, false, 200, "hello"}, {"/r3", 2, true, 0, ""},
      {"/r1", 0, false, 302, ""},  // no following: the redirect itself is the answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
    HttpOptions options;
    options.max_redirects = c.cap;
    auto req = http.Get(server.Url(c.path), options);
    Pump(http, {req.get()});
    EXPECT_EQ(req->Failed(), c.failed) << req->Error();
    // A failed request is checked only for having an error text; the 0 and "" in its row are
    // fillers and are not compared. The body of the 302 is not compared either.
    if (c.failed) {
      EXPECT_FALSE(req->Error().empty());
    } else {
      EXPECT_EQ(req->ResponseCode(), c.code);
      if (c.code == 200) {
        EXPECT_EQ(req->Body(), c.body);
      }
    }
  }
}

TEST_F(CurlHttpTest, ASlowAnswerPastTheTimeOutIsAFailure) {
  EXPECT_EQ(HttpOptions{}.timeout_seconds, 30.0);
  HttpOptions options;
  options.timeout_seconds = 0.3;
  auto slow = http.Get(server.Url("/slow"), options);
  // This request shares the options and the client with the slow one, so its success shows that
  // the time-out ends only the request that overran.
  auto fast = http.Get(server.Url("/hello"), options);
  Pump(http, {slow.get(), fast.get()});
  EXPECT_TRUE(slow->Failed());
  EXPECT_NE(slow->Error().find("timed out"), std::string::npos) << slow->Error();
  EXPECT_FALSE(fast->Failed()) << fast->Error();
  EXPECT_EQ(fast->Body(), "hello");

  // A time-out that cannot bound anything is refused at once.
  for (double bad : {0.0, -1.0}) {
    HttpOptions o;
    o.timeout_seconds = bad;
    auto r = http.Get(server.Url("/hello"), o);
    EXPECT_TRUE(r->Failed());
  }
}

TEST_F(CurlHttpTest, ARefusedConnectionIsAFailure) {
  auto req = http.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/hello");
  Pump(http, {req.get()});
  EXPECT_TRUE(req->Failed());
  EXPECT_FALSE(req->Error().empty());
  EXPECT_EQ(req->ResponseCode(), 0);
  EXPECT_TRUE(req->Body().empty());
}

TEST_F(CurlHttpTest, OnlyHttpAndHttpsAddressesAreTaken) {
  // The near misses matter here: "httpx" begins like an allowed scheme, leading spaces are not
  // trimmed, and an address without a scheme is not completed to http.
  const std::vector<std::string> refused = {
      "ftp://127.0.0.1/x", "file:///etc/passwd", "127.0.0.1/hello",         "",
      "gopher://a",        "httpx://a",          "  http://127.0.0.1/hello"};
  for (const auto& url : refused) {
    SCOPED_TRACE(url);
    auto req = http.Get(url);
    EXPECT_TRUE(req->Done()) << "refused at once, without a frame";
    EXPECT_TRUE(req->Failed());
    EXPECT_NE(req->Error().find("http:// and https://"), std::string::npos) << req->Error();
    auto post = http.Post(url, {{"a", "b"}});
    EXPECT_TRUE(post->Failed());
  }
  EXPECT_EQ(http.InFlight(), 0u);
  // The scheme is not case sensitive.
  auto upper = http.Get("HTTP://127.0.0.1" + server.Url("/hello").substr(16));
  Pump(http, {upper.get()});
  EXPECT_FALSE(upper->Failed()) << upper->Error();
  EXPECT_EQ(upper->Body(), "hello");
}

TEST_F(CurlHttpTest, AbortEndsARequestInFlight) {
  auto req = http.Get(server.Url("/slow"));
  auto other = http.Get(server.Url("/hello"));
  // Five frames let the transfer get under way yet take far less than the second that /slow
  // sleeps, so the request is still open when it is aborted.
  for (int i = 0; i < 5; ++i) http.Update();
  ASSERT_FALSE(req->Done());
  req->Abort();
  EXPECT_TRUE(req->Done());
  EXPECT_TRUE(req->Failed());
  EXPECT_EQ(req->Error(), "aborted");
  // The other request is pumped to its end after the abort, which shows that aborting one transfer
  // leaves its neighbour alone and that later Updates do not put anything into the aborted one.
  Pump(http, {other.get()});
  EXPECT_EQ(other->Body(), "hello");
  EXPECT_EQ(http.InFlight(), 0u);
  EXPECT_TRUE(req->Body().empty());
  req->Abort();  // twice is harmless
  EXPECT_EQ(req->Error(), "aborted");

  // Dropping the request object in flight ends it too.
  {
    // The end of this scope destroys the request while its transfer is running. The Update that
    // follows must cope with an object that is gone and leave nothing counted as in flight.
    auto dropped = http.Get(server.Url("/slow"));
    http.Update();
    EXPECT_EQ(http.InFlight(), 1u);
  }
  http.Update();
  EXPECT_EQ(http.InFlight(), 0u);
}

TEST_F(CurlHttpTest, AnAnswerBecomesVisibleOnlyInUpdate) {
  auto get = http.Get(server.Url("/hello"));
  auto post = http.Post(server.Url("/echo"), {{"a", "1"}});
  auto refused = http.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  // The server has answered both and the worker has had ample time to read them, but no frame
  // has gone by: nothing has changed for the game.
  ASSERT_TRUE(WaitFor([&] { return server.answered() >= 2; }));
  // The refused request never reaches the server and so cannot be counted by answered(); this
  // pause gives the worker time to see that failure too, as well as to read the two answers.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (auto* r : {get.get(), post.get(), refused.get()}) {
    EXPECT_FALSE(r->Done());
    EXPECT_FALSE(r->Failed());
    EXPECT_EQ(r->ResponseCode(), 0);
    EXPECT_TRUE(r->Body().empty());
    EXPECT_TRUE(r->Error().empty());
  }
  EXPECT_EQ(http.InFlight(), 3u);
  // Between frames nothing moves either; each request changes at once, complete, in an Update.
  auto give_up = Clock::now() + std::chrono::seconds(20);
  while (!get->Done() || !post->Done() || !refused->Done()) {
    ASSERT_LT(Clock::now(), give_up) << "requests never finished";
    // The states are noted, then compared after a pause with no Update, so a change made by the
    // worker alone would show. Both expected bodies are non-empty, which is why an empty body can
    // stand for "not done yet"; a path with an empty answer would break the check.
    const bool was[] = {get->Done(), post->Done(), refused->Done()};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(get->Done(), was[0]);
    EXPECT_EQ(post->Done(), was[1]);
    EXPECT_EQ(refused->Done(), was[2]);
    EXPECT_EQ(get->Body().empty(), !was[0]);
    EXPECT_EQ(post->Body().empty(), !was[1]);
    http.Update();
  }
  EXPECT_EQ(get->Body(), "hello");
  EXPECT_EQ(post->Body(), "a=1");
  EXPECT_TRUE(refused->Failed());
  EXPECT_EQ(http.InFlight(), 0u);
}

TEST_F(CurlHttpTest, AbortStopsATransferTheWorkerIsReading) {
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "request object dropped" : "aborted");
    // Without this the second round would see the first round's flags and pass both waits before
    // its own stream had begun.
    server.ResetStream();
    auto req = http.Get(server.Url("/stream"));
    // No frame goes by: the worker alone connects and reads.
    ASSERT_TRUE(WaitFor([&] { return server.stream_started(); }));
    // At a byte every 20 ms, about five bytes arrive in this time, so the abort hits a transfer
    // that already holds data.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(req->Done());
    if (drop) {
      req.reset();
    } else {
      req->Abort();
      EXPECT_TRUE(req->Done());
      EXPECT_EQ(req->Error(), "aborted");
    }
    // The count drops as soon as the request is aborted or destroyed, with no Update in between.
    EXPECT_EQ(http.InFlight(), 0u);
    // The worker hangs up long before the answer's ten seconds are out, still with no frame.
    EXPECT_TRUE(WaitFor([&] { return server.stream_cut(); }, std::chrono::seconds(5)))
        << "the transfer went on after it was aborted";
    // A frame after the hang-up gives the worker's late result a chance to be delivered; it must
    // change neither the count nor the aborted request.
    http.Update();
    EXPECT_EQ(http.InFlight(), 0u);
    // In the dropped round req is null, so it can be looked at only in the other one.
    if (!drop) {
      EXPECT_TRUE(req->Body().empty()) << "nothing read before the abort is shown";
      EXPECT_EQ(req->Error(), "aborted");
    }
  }
  // The client goes on working.
  auto after = http.Get(server.Url("/hello"));
  Pump(http, {after.get()});
  EXPECT_EQ(after->Body(), "hello");
}

TEST_F(CurlHttpTest, FormFieldsAndQueriesArePercentEncoded) {
  struct Case {
    std::string key, value, encoded;
  };
  const std::vector<Case> cases = {
      {"k", "a+b", "k=a%2Bb"},
      {"k", "x&y=z", "k=x%26y%3Dz"},
      {"k", "two words", "k=two%20words"},
      {"k", "\xc3\xa9\xe6\x97\xa5", "k=%C3%A9%E6%97%A5"},
      {"k", "safe-._~AZaz09", "k=safe-._~AZaz09"},
      {"k", "", "k="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(QueryString({{c.key, c.value}}), c.encoded);
    // The three requests look at the encoding from both sides: /echo returns the form body as it
    // was sent, while /field and /query return what the server decoded. For "a+b" the wire holds
    // k=a%2Bb and the server reads a+b again; a bare plus would have come back as a space. The
    // extra value "&=" shows that separators inside a value do not split the fields.
    auto raw = http.Post(server.Url("/echo"), {{c.key, c.value}});
    auto form = http.Post(server.Url("/field"), {{c.key, c.value}, {"v", "&="}});
    auto query = http.Get(server.Url("/query?" + QueryString({{c.key, c.value}, {"v", "&="}})));
    Pump(http, {raw.get(), form.get(), query.get()});
    EXPECT_EQ(raw->Body(), c.encoded);
    EXPECT_EQ(form->Body(), c.value + "|&=");
    EXPECT_EQ(query->Body(), c.value + "|&=");
  }
  // Names are encoded just like values, and the fields keep the order in which they were given.
  EXPECT_EQ(QueryString({{"a b", "1"}, {"c&d", "2"}}), "a%20b=1&c%26d=2");
  EXPECT_EQ(QueryString({}), "");
}

TEST_F(CurlHttpTest, RequestsInFlightTogetherEachGetTheirOwnOutcome) {
  HttpOptions short_wait;
  short_wait.timeout_seconds = 0.3;
  auto slow1 = http.Get(server.Url("/slow?id=1"));
  auto slow2 = http.Get(server.Url("/slow?id=2"));
  auto hello = http.Get(server.Url("/hello"));
  auto missing = http.Get(server.Url("/missing"));
  auto echo = http.Post(server.Url("/echo"), {{"n", "5"}});
  // Only this request has the short time-out. The two other /slow requests run beside it with the
  // default and must still succeed, and their ids show that no answer went to the wrong request.
  auto timed_out = http.Get(server.Url("/slow?id=3"), short_wait);
  auto refused = http.Get("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/");
  // Counted before any Update: requests are in flight from the moment they are made, including the
  // one that is going to be refused.
  EXPECT_EQ(http.InFlight(), 7u);
  Pump(http, {slow1.get(), slow2.get(), hello.get(), missing.get(), echo.get(), timed_out.get(),
              refused.get()});
  EXPECT_EQ(slow1->Body(), "late 1");
  EXPECT_EQ(slow2->Body(), "late 2");
  EXPECT_EQ(hello->Body(), "hello");
  EXPECT_EQ(missing->ResponseCode(), 404);
  EXPECT_EQ(echo->ResponseCode(), 201);
  EXPECT_EQ(echo->Body(), "n=5");
  EXPECT_TRUE(timed_out->Failed());
  EXPECT_TRUE(refused->Failed());
  for (auto* ok : {slow1.get(), slow2.get(), hello.get(), missing.get(), echo.get()})
    EXPECT_FALSE(ok->Failed()) << ok->Error();
}

TEST_F(CurlHttpTest, AFrameNeverWaitsForASlowServer) {
  auto req = http.Get(server.Url("/slow?id=9"));
  // A liveness check with a generous bound: each Update must return long before the answer.
  for (int i = 0; i < 20; ++i) {
    auto before = Clock::now();
    http.Update();
    // The pause between frames lies outside the measured span. Twenty frames with 5 ms pauses come
    // to roughly 100 ms, well inside the server's one second, so the request should still be open
    // after the loop.
    auto took = Clock::now() - before;
    EXPECT_LT(took, std::chrono::milliseconds(50)) << "frame " << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(req->Done()) << "the server answers after a second";
  Pump(http, {req.get()});
  EXPECT_EQ(req->Body(), "late 9");
}

// A self-signed certificate for 127.0.0.1, made for the run.
class CurlHttpsTest : public CurlHttpTest {
 protected:
  static void SetUpTestSuite() {
    // Runs once for the whole suite, so its tests share one key and certificate. The process id in
    // the name keeps test runs going on at the same time out of each other's folders.
    dir_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                     ("qm_curl_https_" + std::to_string(getpid())));
    std::filesystem::create_directories(*dir_);
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (*dir_ / "key.pem").string() + "' -out '" + (*dir_ / "cert.pem").string() +
        "' >/dev/null 2>&1";
    // The result is only stored here; SetUp asserts it, so each test of the suite reports the
    // missing certificate itself.
    made_ = std::system(cmd.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir_);
    delete dir_;
  }
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use secure
    // while it is still null. The plain server of the base fixture is up as well, which the
    // redirect test needs.
    ASSERT_TRUE(made_) << "could not make a test certificate with the openssl command";
    secure = std::make_unique<LocalServer>(Cert(), (*dir_ / "key.pem").string());
  }
  static std::string Cert() { return (*dir_ / "cert.pem").string(); }
  std::unique_ptr<LocalServer> secure;
  CurlHttp client;  // closed before the servers, so they need not wait out its open connections
  static inline std::filesystem::path* dir_ = nullptr;
  static inline bool made_ = false;
};

TEST_F(CurlHttpsTest, ThePeerIsVerifiedAgainstTheConfiguredAuthorities) {
  auto untrusted = client.Get(secure->Url("/hello"));
  Pump(client, {untrusted.get()});
  EXPECT_TRUE(untrusted->Failed()) << "a self-signed certificate is not trusted by default";

  // The authority file is set on a client that has already been used, and must hold for the
  // requests made after it. As the certificate is self-signed, it serves as its own authority.
  client.SetCaFile(Cert());
  auto trusted = client.Get(secure->Url("/hello"));
  auto posted = client.Post(secure->Url("/echo"), {{"a", "b c"}});
  // The certificate names 127.0.0.1 only: another name for the same server is refused.
  std::string port = secure->Url("").substr(std::string("https://127.0.0.1:").size());
  // This reaches the same server with the same accepted certificate, so the name is all that can
  // make it fail.
  auto wrong_name = client.Get("https://localhost:" + port + "/hello");
  Pump(client, {trusted.get(), posted.get(), wrong_name.get()});
  EXPECT_FALSE(trusted->Failed()) << trusted->Error();
  EXPECT_EQ(trusted->Body(), "hello");
  EXPECT_EQ(posted->Body(), "a=b%20c");
  EXPECT_TRUE(wrong_name->Failed());
  EXPECT_NE(untrusted->Error().find("certificate"), std::string::npos) << untrusted->Error();
  EXPECT_NE(wrong_name->Error().find("localhost"), std::string::npos) << wrong_name->Error();
}

TEST_F(CurlHttpsTest, ARedirectNeverLeavesHttpsForHttp) {
  client.SetCaFile(Cert());
  // The target address is encoded into the query so that its own separators survive, and /to then
  // redirects to it. This one goes from https to http and must fail; the next goes from http to
  // https and must be followed, and /r2 stays on https through two redirects.
  auto down = client.Get(secure->Url("/to?" + QueryString({{"u", server.Url("/hello")}})));
  auto up = client.Get(server.Url("/to?" + QueryString({{"u", secure->Url("/hello")}})));
  auto within = client.Get(secure->Url("/r2"));
  Pump(client, {down.get(), up.get(), within.get()});
  EXPECT_TRUE(down->Failed());
  // The error has to name the scheme, which tells a refused redirect apart from a certificate
  // failure or a lost connection.
  EXPECT_NE(down->Error().find("Protocol \"http\""), std::string::npos) << down->Error();
  EXPECT_TRUE(down->Body().empty());
  EXPECT_FALSE(up->Failed()) << up->Error();
  EXPECT_EQ(up->Body(), "hello");
  EXPECT_FALSE(within->Failed()) << within->Error();
  EXPECT_EQ(within->Body(), "hello");
}

TEST(CurlHttpClient, ClosingTheClientFailsWhatIsStillInFlight) {
  LocalServer server;
  // Declared outside the client's scope, so these objects live on after the client is destroyed
  // and their final state can be read.
  std::unique_ptr<HttpRequest> slow, streaming, answered, just_started, published;
  {
    CurlHttp http;
    published = http.Get(server.Url("/hello"));
    Pump(http, {published.get()});
    slow = http.Get(server.Url("/slow"));
    streaming = http.Get(server.Url("/stream"));
    answered = http.Get(server.Url("/hello"));
    // The two counted answers are the /hello already published and the second one; /slow is still
    // in its sleep, so the client is closed with transfers at different stages.
    ASSERT_TRUE(WaitFor([&] { return server.stream_started() && server.answered() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    just_started = http.Get(server.Url("/hello"));
    http.Update();     // may publish the second /hello, or not yet
    answered.reset();  // one dropped before the client
  }
  // Whatever the worker was doing, every request the game did not see end has failed.
  for (auto* r : {slow.get(), streaming.get(), just_started.get()}) {
    // No Update has run since the client was closed, so its destructor alone must have ended these
    // requests.
    EXPECT_TRUE(r->Done());
    EXPECT_TRUE(r->Failed());
    EXPECT_EQ(r->Error(), "the HTTP client was closed");
    EXPECT_TRUE(r->Body().empty());
  }
  EXPECT_EQ(published->Body(), "hello") << "what was published stays";
  // The worker hung up on its way out.
  EXPECT_TRUE(WaitFor([&] { return server.stream_cut(); }, std::chrono::seconds(5)));
  // Requests outlive their client safely.
  streaming->Abort();
  // The first reason stays: aborting a request that has already ended does not turn its error into
  // "aborted".
  EXPECT_EQ(streaming->Error(), "the HTTP client was closed");
  slow.reset();
  streaming.reset();
}

}  // namespace
}  // namespace qm
