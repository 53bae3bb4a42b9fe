// The review menu: the subject of the report mail, what each menu key opens (the store page of
// the platform the game runs on, the exact report mail, the maker's page), "ReviewFin", and that
// nothing is opened without an address or for an unknown key.
#include "social/review.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/headless/headless_services.h"
#include "backends/headless/memory_prefs.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "persistence/save_keys.h"
#include "platform/host.h"
#include "social/form_encoding.h"

namespace qm {
namespace {

// The two store addresses differ, so a build that picked the wrong platform's page would fail the
// comparisons below.
constexpr const char* kAndroidStore = "https://store.example/android/quenmora";
constexpr const char* kIosStore = "https://store.example/ios/quenmora";
constexpr const char* kTwitterPage = "https://social.example/quenmora";

// The encoded title "クエンモラ：不具合報告".
constexpr const char* kEncodedTitle =
    "%E3%82%AF%E3%82%A8%E3%83%B3%E3%83%A2%E3%83%A9%EF%BC%9A%E4%B8%8D%E5%85%B7%E5%90%88%E5%A0%B1"
    "%E5%91%8A";

// The rig adds Review but does not call Awake, so a test can look at the fields before they are
// filled. With configured false, the platform gets a null services pointer, not an empty
// configuration.
struct ReviewRig {
  explicit ReviewRig(bool configured = true) {
    if (configured) {
      config.android_store_url = kAndroidStore;
      config.ios_store_url = kIosStore;
      config.twitter_url = kTwitterPage;
      config.mail_address = "support@example.org";
    }
    // The platform takes plain pointers to the rig's own members, so config is filled first and
    // all three must outlive the engine.
    engine = std::make_unique<Engine>(
        Platform{.prefs = &prefs, .host = &host, .services = configured ? &config : nullptr});
    scene = &engine->AdoptScene(std::make_unique<Scene>(*engine, "ReviewTest"));
    review = &scene->Create("Menu").Add<Review>();
  }
  // The engine goes while the prefs, host and config it points to still exist. After this, scene
  // and review dangle.
  ~ReviewRig() { engine.reset(); }
  ServiceConfig config;
  MemoryPrefs prefs;
  HeadlessHost host;
  std::unique_ptr<Engine> engine;
  Scene* scene = nullptr;
  Review* review = nullptr;
};

TEST(ReviewSubject, EncodedTitleThenTheVersionWithNoPlusAnywhere) {
  const std::string subject = Review::BuildSubject();
  EXPECT_EQ(subject, std::string(kEncodedTitle) + "verandroid_100");
  EXPECT_TRUE(subject.starts_with(FormUrlEncode(Review::kReportTitle)));
  EXPECT_TRUE(subject.ends_with("verandroid_100"));
  // In a mailto address a plus is a literal plus, not a space. A title with a space would come out
  // of the form encoding with one and show it in the mail's subject.
  EXPECT_EQ(subject.find('+'), std::string::npos);
}

TEST(ReviewFields, EmptyBeforeStartAndFromTheConfigurationAfter) {
  ReviewRig rig;
  // The unset values differ: the addresses start empty, while the mail address starts as the word
  // "None".
  EXPECT_EQ(rig.review->review_url, "");
  EXPECT_EQ(rig.review->twitter_url, "");
  EXPECT_EQ(rig.review->email, "None");
  rig.review->Awake();
  // This build is Android's: its store page, not the other platform's.
  EXPECT_EQ(rig.review->review_url, kAndroidStore);
  // The same store page as review_url, which is why "Review" and "Pelto" are expected to open the
  // same address below.
  EXPECT_EQ(rig.review->pelto_url, kAndroidStore);
  EXPECT_EQ(rig.review->twitter_url, kTwitterPage);
  EXPECT_EQ(rig.review->email, "support@example.org");
  EXPECT_EQ(rig.review->subject, Review::BuildSubject());
}

TEST(ReviewAction, EachKeyOpensItsAddress) {
  struct Case {
    const char* menu;
    std::vector<std::string> opened;
  };
  // BuildSubject is already percent-encoded, so it is joined on as it stands. Encoding it again
  // would turn each % into %25.
  const std::string mail = "mailto:support@example.org?subject=" + Review::BuildSubject();
  const Case cases[] = {
      {"Review", {kAndroidStore}},
      {"Pelto", {kAndroidStore}},
      {"Twitter", {kTwitterPage}},
      {"Report", {mail}},
      {"review", {}},  // keys are exact
      {"Facebook", {}},
      {"", {}},
  };
  // A new rig for each key: opened addresses pile up in the host and "ReviewFin" stays in the
  // prefs, so a shared rig would carry the first case's results into the rest.
  for (const Case& c : cases) {
    ReviewRig rig;
    rig.review->Awake();
    rig.review->ReviewAction(c.menu);
    EXPECT_EQ(rig.host.opened, c.opened) << c.menu;
    // Only "Review" marks the review as offered.
    EXPECT_EQ(keys::Read(rig.prefs, keys::kReviewFin), std::string(c.menu) == "Review" ? 1 : 0)
        << c.menu;
  }
}

TEST(ReviewAction, TheReportMailPassesTheAddressRule) {
  ReviewRig rig;
  rig.review->Awake();
  // The report address has to satisfy both rules, the one for mail and the general one for what
  // may be opened.
  EXPECT_TRUE(IsMailAddress(rig.review->ReportAddress()));
  EXPECT_TRUE(IsOpenableAddress(rig.review->ReportAddress()));
}

TEST(ReviewAction, ReviewTwiceOpensTwiceAndReviewFinStaysOne) {
  ReviewRig rig;
  rig.review->Awake();
  // The flag is set, not counted: two calls open the page twice but leave the value at 1, not 2.
  rig.review->PreReview();
  rig.review->PreReview();
  EXPECT_EQ(rig.host.opened, (std::vector<std::string>{kAndroidStore, kAndroidStore}));
  EXPECT_EQ(keys::Read(rig.prefs, keys::kReviewFin), 1);
  // The key is spelled out here because players' saved values are found by this name. Renaming the
  // constant's text would still pass the line above.
  EXPECT_TRUE(rig.prefs.HasKey("ReviewFin"));
}

TEST(ReviewAction, EntryOperationsPassTheirKeys) {
  ReviewRig rig;
  rig.review->Awake();
  rig.review->PreReport();
  rig.review->PreTwitter();
  rig.review->PrePelto();
  // The checks below index the list, so a wrong count has to stop the test here. The order of the
  // list is the order of the three calls.
  ASSERT_EQ(rig.host.opened.size(), 3u);
  EXPECT_TRUE(rig.host.opened[0].starts_with("mailto:support@example.org?subject="));
  EXPECT_EQ(rig.host.opened[1], kTwitterPage);
  EXPECT_EQ(rig.host.opened[2], kAndroidStore);
}

TEST(ReviewAction, NothingConfiguredOpensNothing) {
  ReviewRig rig(/*configured=*/false);
  rig.review->Awake();
  EXPECT_EQ(rig.review->email, "None");
  for (const char* menu : {"Review", "Report", "Twitter", "Pelto"}) rig.review->ReviewAction(menu);
  EXPECT_TRUE(rig.host.opened.empty());
  // The flag records that the "Review" key was used, not that a page came up.
  EXPECT_EQ(keys::Read(rig.prefs, keys::kReviewFin), 1);  // offered, though nothing could open
}

TEST(ReviewAction, AnAddressOfTheWrongKindIsNotOpened) {
  ReviewRig rig;
  rig.review->Awake();
  // These are set after Awake, since Awake fills the same fields from the configuration. Each
  // breaks a different rule: plain http instead of https, a comma that would name two recipients,
  // and a scheme that is no web page.
  rig.review->review_url = "http://store.example/plain";
  rig.review->email = "support@example.org,other@example.org";
  rig.review->twitter_url = "javascript:alert(1)";
  for (const char* menu : {"Review", "Report", "Twitter", "Pelto"}) rig.review->ReviewAction(menu);
  EXPECT_TRUE(rig.host.opened.empty());
}

}  // namespace
}  // namespace qm
