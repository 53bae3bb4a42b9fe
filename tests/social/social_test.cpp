// The sharing button against the reference server: which page each type opens, the share-text
// request's fields as the server received them, the compose address built from its answer, and
// that a failed request, a missing host or a missing server opens nothing.
#include "social/social.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../net/net_fixture.h"
#include "persistence/save_keys.h"
#include "social/form_encoding.h"
#include "support/live_server.h"
#include "support/log_capture.h"

namespace qm {
namespace {

using test::FormOf;
using test::NetRig;

// The tests use this path to find the requests the server received and to attach faults to it. The
// answer files lie under the same path.
constexpr const char* kSharePath = "/velmarisk/share/str.php";

// The two urls are whole addresses, opened as they stand. The web hosts are bare, with a port if
// needed, and the compose address adds https and the path around them.
void Configure(ServiceConfig& c) {
  c.twitter_url = "https://social.example/quenmora";
  c.line_url = "https://line.example/quenmora";
  c.twitter_web_host = "twitter.example";
  c.line_web_host = "line.example:8443";
}

// Fills the configuration before the button is made. One test passes copy_data, the one that
// writes an answer file of its own.
struct SocialRig : NetRig {
  explicit SocialRig(bool copy_data = false) : NetRig(copy_data) {
    Configure(config);
    social = &Make("ShareBtn").Add<Social>();
  }
  // Pumps until a share-text request has been answered and handled.
  bool Settle() {
    PumpFor(0.05);
    return Pump([&] { return !social->requesting(); }, 10);
  }
  Social* social = nullptr;
};

TEST(SocialOnSNS, EachTypeOpensItsPageAndAlwaysPlaysTheButtonSound) {
  struct Case {
    SNSType type;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {SNSType::Twitter, {"https://social.example/quenmora"}},
      {SNSType::LINE, {"https://line.example/quenmora"}},
      {SNSType::LINE_FRIENDS, {"https://line.example/quenmora"}},
      {SNSType::FaceBook, {}},
      {SNSType::All, {}},  // the plain share text: asked, never opened
  };
  for (const Case& c : cases) {
    SocialRig rig;
    rig.social->type = c.type;
    rig.social->OnSNS();
    // Long enough for a late opening to show, which matters for All: it does send a request, and
    // its answer must not open a page.
    rig.PumpFor(0.5);
    // Exactly one sound, even for the types that open nothing.
    EXPECT_EQ(rig.audio.played(), std::vector<std::string>{"btn"}) << static_cast<int>(c.type);
    EXPECT_EQ(rig.host.opened, c.opened) << static_cast<int>(c.type);
  }
}

TEST(SocialOnSNS, AllPostsThePlainShareTextRequestWithComAlone) {
  SocialRig rig;
  rig.social->type = SNSType::All;
  // The field's value goes out as "com". The plain request carries no "type", unlike Twitter's.
  rig.social->field = 4;
  rig.social->OnSNS();
  ASSERT_TRUE(rig.Pump([&] { return !rig.server.RequestsTo(kSharePath).empty(); }));
  const auto requests = rig.server.RequestsTo(kSharePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].value("method", ""), "POST");
  EXPECT_EQ(FormOf(requests[0]), (std::vector<std::pair<std::string, std::string>>{{"com", "4"}}));
  // So far the server has merely seen the request. The extra time lets the answer come back, so an
  // empty list does not just mean that the test looked too early.
  rig.PumpFor(0.3);
  EXPECT_TRUE(rig.host.opened.empty());
}

TEST(SocialShareText, TwitterPostsItsFieldsAndOpensTheComposeAddressWithTheAnswer) {
  SocialRig rig(/*copy_data=*/true);
  // The file's name is the request path followed by the form fields. Here com stands before type,
  // although the client sends type first.
  rig.server.WriteAnswer("velmarisk/share/str.php.com=3.type=twitter", "Hello World");
  // Starts from another type to show that Twitter() sets the type itself.
  rig.social->type = SNSType::FaceBook;
  rig.social->Twitter(3);
  EXPECT_EQ(rig.social->type, SNSType::Twitter);
  ASSERT_TRUE(rig.Settle());

  const auto requests = rig.server.RequestsTo(kSharePath);
  ASSERT_EQ(requests.size(), 1u);
  // Comparing lists of pairs fixes the order of the fields as well as their values.
  EXPECT_EQ(FormOf(requests[0]),
            (std::vector<std::pair<std::string, std::string>>{{"type", "twitter"}, {"com", "3"}}));
  EXPECT_EQ(rig.host.opened,
            std::vector<std::string>{"https://twitter.example/intent/tweet?&text=Hello+World"});
}

TEST(SocialShareText, EachNetworkOpensTheServersOwnTextInItsComposePageOverHttps) {
  struct Case {
    bool twitter;
    int com;
    std::string answer_file;  // under server/data
    std::string prefix;
  };
  const Case cases[] = {
      {true, 9, "velmarisk/share/str.php.com=9.type=twitter",
       "https://twitter.example/intent/tweet?&text="},
      {true, 1, "velmarisk/share/str.php.com=1.type=twitter",
       "https://twitter.example/intent/tweet?&text="},
      // The LINE compose page too is https (never plain http), on its configured host and port.
      {false, 2, "velmarisk/share/str.php.com=2", "https://line.example:8443/R/msg/text/?"},
  };
  for (const Case& c : cases) {
    SocialRig rig;
    // Reads the file the server answers from, so the expected address follows the data and the
    // text is not repeated here.
    std::ifstream in(std::string(QM_SERVER_DATA_DIR) + "/" + c.answer_file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so a wrong name stops the test here.
    ASSERT_FALSE(text.empty()) << c.answer_file;
    if (c.twitter)
      rig.social->Twitter(c.com);
    else
      rig.social->LINE(c.com);
    ASSERT_TRUE(rig.Settle());
    ASSERT_EQ(rig.host.opened.size(), 1u) << c.answer_file;
    EXPECT_EQ(rig.host.opened[0], c.prefix + FormUrlEncode(text));
    // Encoding leaves no blanks or line breaks in the address: a space becomes a plus and a line
    // feed %0A.
    EXPECT_EQ(rig.host.opened[0].find(' '), std::string::npos);
    EXPECT_EQ(rig.host.opened[0].find('\n'), std::string::npos);
  }
}

TEST(SocialShareText, AFailedRequestOpensNothingAndSaysWhy) {
  struct Case {
    const char* what;
    nlohmann::json faults;
  };
  const Case cases[] = {
      {"server error", {{kSharePath, {{"status", 500}}}}},
      {"not found", {{kSharePath, {{"status", 404}}}}},
  };
  for (const Case& c : cases) {
    SocialRig rig;
    // Set before the tap, so the request meets the fault and gets the status instead of a text.
    rig.server.SetFaults(c.faults);
    test::LogCapture log;
    rig.social->Twitter(3);
    ASSERT_TRUE(rig.Settle()) << c.what;
    EXPECT_TRUE(rig.host.opened.empty()) << c.what;
    bool warned = false;
    // Other lines may be logged as well, so one matching warning is enough. It has to name the
    // HTTP failure, not just the missing text.
    for (const std::string& l : log.lines())
      warned |= l.starts_with("warning: Social: no share text") && l.find("HTTP") != l.npos;
    EXPECT_TRUE(warned) << c.what;
  }
}

TEST(SocialShareText, WithoutAComposeHostOrAContentServerNothingIsOpened) {
  {
    SocialRig rig;
    // Cleared after the button was made and still expected to count, so the host has to be looked
    // up when it is needed and not copied beforehand.
    rig.config.twitter_web_host.clear();
    rig.social->Twitter(3);
    ASSERT_TRUE(rig.Settle());
    EXPECT_EQ(rig.server.RequestsTo(kSharePath).size(), 1u);  // asked, but nowhere to open it
    EXPECT_TRUE(rig.host.opened.empty());
  }
  {
    SocialRig rig;
    rig.config.content_host.clear();
    rig.social->Twitter(3);
    // No request is expected, so there is none to wait for. The fixed time gives a stray one the
    // chance to reach the server.
    rig.PumpFor(0.3);
    EXPECT_TRUE(rig.server.RequestsTo(kSharePath).empty());
    EXPECT_TRUE(rig.host.opened.empty());
  }
}

TEST(SocialShareText, ATapWhileATextIsOnItsWayAsksNothingMore) {
  SocialRig rig;
  // The delay keeps the first request pending while the second tap arrives. That tap is dropped,
  // not queued: one request and one page in the end.
  rig.server.SetFaults({{kSharePath, {{"delay_ms", 400}}}});
  rig.social->Twitter(3);
  rig.social->Twitter(3);
  EXPECT_TRUE(rig.social->requesting());
  ASSERT_TRUE(rig.Settle());
  EXPECT_EQ(rig.server.RequestsTo(kSharePath).size(), 1u);
  EXPECT_EQ(rig.host.opened.size(), 1u);
}

TEST(SocialSceneField, TheLastClearedStageStandsInWhenAsked) {
  SocialRig rig;
  rig.social->field = 8;
  EXPECT_EQ(rig.social->SceneField(), 8);
  // The switch alone changes nothing. Without a stored last stage, the button's own field still
  // counts.
  rig.social->last_stage = true;
  EXPECT_EQ(rig.social->SceneField(), 8);  // nothing cleared yet
  keys::Write(rig.prefs, keys::kLastStage, 3);
  EXPECT_EQ(rig.social->SceneField(), 3);
  // The stored stage did not overwrite field, so switching back gives 8 again. The choice is made
  // anew on each call.
  rig.social->last_stage = false;
  EXPECT_EQ(rig.social->SceneField(), 8);
}

TEST(SocialComposeAddress, OnlyTheTwoNetworksHaveComposePages) {
  ServiceConfig c;
  Configure(c);
  EXPECT_EQ(Social::ComposeAddress(SNSType::Twitter, &c, "a b"),
            "https://twitter.example/intent/tweet?&text=a+b");
  // LINE's text follows the question mark with no name before it. An unescaped & would split it,
  // so it goes out as %26.
  EXPECT_EQ(Social::ComposeAddress(SNSType::LINE, &c, "a&b"),
            "https://line.example:8443/R/msg/text/?a%26b");
  for (SNSType t : {SNSType::LINE_FRIENDS, SNSType::FaceBook, SNSType::All})
    EXPECT_EQ(Social::ComposeAddress(t, &c, "x"), "");
  // An empty address is the answer for "nowhere to open", and a missing configuration gives the
  // same one as a type without a compose page.
  EXPECT_EQ(Social::ComposeAddress(SNSType::Twitter, nullptr, "x"), "");
}

}  // namespace
}  // namespace qm
