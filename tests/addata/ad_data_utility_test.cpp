// The ad configuration cache against the reference server: the first start copies the packaged
// files and downloads when the server's version is 1 or more; equal versions download nothing;
// a listed file with no packaged copy is reported; a failed download is tried again at the next
// start; names that are no plain file names are skipped.
#include "addata/ad_data_utility.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "persistence/save_keys.h"
#include "support/log_capture.h"
#include "tests/addata/ad_rig.h"

namespace qm {
namespace {

using test::AdRig;
using test::Slurp;

constexpr const char* kServerBannerTag =
    R"({"tops": ["Title"], "bottoms": [], "upbottoms": [], "rectans": ["Result"]})";

bool Logged(const std::string& part) {
  const auto& lines = test::LogCapture::lines();
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(AdDataUtility, FirstStartCopiesThePackagedFilesAndDownloadsFromVersionOne) {
  struct Case {
    const char* server_version;
    bool downloads;
    int32_t stored_after;
  };
  const Case cases[] = {{"0", false, 0}, {"1", true, 1}, {"7", true, 7}, {"x", false, 0}};
  for (const Case& c : cases) {
    AdRig rig;
    rig.server.WriteAnswer("velmarisk/json/adcheck.php", c.server_version);
    rig.server.WriteAnswer(rig.ServerFile("bannertag"), kServerBannerTag);
    rig.prefs.SetInt("adcode_version", 3);  // an old save with no cache: dropped to 0
    test::LogCapture log;
    ASSERT_TRUE(rig.Refresh()) << c.server_version;
    AdDataUtility& u = rig.utility();
    EXPECT_EQ(u.names(), (std::vector<std::string>{"bannertag", "webview"}));
    EXPECT_TRUE(u.IsDone());
    EXPECT_FLOAT_EQ(u.Progress(), 1.0f);
    EXPECT_TRUE(Logged("bannertag None Cache")) << c.server_version;
    EXPECT_EQ(rig.prefs.GetInt("adcode_version", -1), c.stored_after) << c.server_version;
    // The packaged webview is the server's too: after the download it is the same bytes.
    EXPECT_EQ(Slurp(rig.Cache("webview")), Slurp(rig.Packaged("webview"))) << c.server_version;
    EXPECT_EQ(Slurp(rig.Cache("bannertag")),
              c.downloads ? std::string(kServerBannerTag) : Slurp(rig.Packaged("bannertag")))
        << c.server_version;
    EXPECT_EQ(rig.Asked(AdRig::FilePath("bannertag")), c.downloads ? 1u : 0u);
    EXPECT_EQ(rig.Asked(AdRig::FilePath("webview")), c.downloads ? 1u : 0u);
    // Each cache file's stamp is its last-write time.
    for (const char* name : {"bannertag", "webview"})
      EXPECT_EQ(rig.prefs.GetString(std::string(name) + "_json"),
                AdDataUtility::LastWriteStamp(rig.Cache(name)))
          << name;
    if (c.downloads) {
      const auto asked = rig.server.RequestsTo(AdRig::FilePath("bannertag"));
      EXPECT_EQ(asked[0]["headers"].value("Content-Type", ""), "application/json");
      EXPECT_EQ(asked[0]["headers"].value("Accepted", ""), "application/json");
    }
    const auto version = rig.server.RequestsTo(AdRig::kVersion);
    ASSERT_EQ(version.size(), 1u);
    EXPECT_EQ(version[0].value("query", ""), "version=100&os=android");
  }
}

TEST(AdDataUtility, EqualVersionsDownloadNothingAndProgressGoesThroughHalfToOne) {
  AdRig rig;
  ASSERT_TRUE(rig.Refresh());
  ASSERT_EQ(rig.prefs.GetInt("adcode_version"), 1);
  const size_t first = rig.Asked(AdRig::FilePath("webview"));
  ASSERT_EQ(first, 1u);

  rig.MakeEngine();  // the next start, on the same save and cache
  AdDataUtility& u = rig.utility();
  std::vector<float> seen;
  std::vector<bool> done_at;
  SequenceHandle h = u.owner().StartSequence(u.IDataDeserialize());
  ASSERT_TRUE(test::PumpUntil(
      *rig.engine,
      [&] {
        if (seen.empty() || seen.back() != u.Progress()) {
          seen.push_back(u.Progress());
          done_at.push_back(u.IsDone());
        }
        return !h.Running();
      },
      20));
  EXPECT_EQ(rig.Asked(AdRig::FilePath("webview")), first);
  EXPECT_EQ(rig.Asked(AdRig::FilePath("bannertag")), first);
  // 0 while the list is asked for, a quarter a file through the cache check to 0.5, then 1.
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 1.0f}));
  EXPECT_FALSE(done_at.back());  // IsDone comes a frame after Progress 1
  EXPECT_TRUE(u.IsDone());
}

TEST(AdDataUtility, ACacheFileChangedBySomethingElseIsReplacedByThePackagedCopy) {
  AdRig rig;
  rig.server.WriteAnswer("velmarisk/json/adcheck.php", "0");
  ASSERT_TRUE(rig.Refresh());
  const std::string stamp = rig.prefs.GetString("bannertag_json");
  { std::ofstream(rig.Cache("bannertag"), std::ios::binary | std::ios::trunc) << "tampered"; }
  // A stamp that no longer matches, whatever the clock's resolution.
  rig.prefs.SetString("bannertag_json", stamp + "0");
  rig.MakeEngine();
  ASSERT_TRUE(rig.Refresh());
  EXPECT_EQ(Slurp(rig.Cache("bannertag")), Slurp(rig.Packaged("bannertag")));
  EXPECT_EQ(rig.prefs.GetString("bannertag_json"),
            AdDataUtility::LastWriteStamp(rig.Cache("bannertag")));
}

TEST(AdDataUtility, AListedFileWithNoPackagedCopyIsReportedAndNeverCreated) {
  AdRig rig;
  rig.server.WriteAnswer("velmarisk/json/jsoncheck.php", "bannertag,extra,webview");
  rig.server.WriteAnswer(rig.ServerFile("extra"), R"({"key": "a", "value": 1})");
  test::LogCapture log;
  ASSERT_TRUE(rig.Refresh());
  EXPECT_TRUE(Logged("extra None Cache"));
  EXPECT_TRUE(Logged("extra: File Copy Error!"));
  EXPECT_TRUE(Logged("File Not Found!: extra"));
  EXPECT_EQ(rig.Asked(AdRig::FilePath("extra")), 1u);
  EXPECT_FALSE(std::filesystem::exists(rig.Cache("extra")));
  // The others were fetched and written, and a retry would not give "extra" a place: applied.
  EXPECT_EQ(rig.prefs.GetInt("adcode_version"), 1);
  EXPECT_TRUE(std::filesystem::exists(rig.Cache("webview")));
}

// A download that fails leaves the cache as it was and the version unapplied, so the next start
// asks again; once everything arrived, the start after that asks for nothing.
TEST(AdDataUtility, AFailedDownloadIsTriedAgainAtTheNextStart) {
  struct Case {
    const char* what;
    nlohmann::json fault;  // on webview.json; null: its answer is empty instead
  };
  const Case cases[] = {
      {"error status", {{"status", 500}}},
      {"dropped", {{"drop", true}}},
      {"garbage", {{"garbage", true}}},
      {"empty", nullptr},
  };
  for (const Case& c : cases) {
    AdRig rig;
    rig.server.WriteAnswer(rig.ServerFile("bannertag"), kServerBannerTag);
    const std::string webview = Slurp(rig.Packaged("webview"));
    if (c.fault.is_null())
      rig.server.WriteAnswer(rig.ServerFile("webview"), "");
    else
      rig.server.SetFaults({{AdRig::FilePath("webview"), c.fault}});
    {
      test::LogCapture log;
      ASSERT_TRUE(rig.Refresh()) << c.what;
      EXPECT_TRUE(Logged("is not applied")) << c.what;
    }
    EXPECT_EQ(rig.prefs.GetInt("adcode_version", -1), 0) << c.what;
    EXPECT_EQ(Slurp(rig.Cache("webview")), webview) << c.what;  // kept as it was
    EXPECT_EQ(Slurp(rig.Cache("bannertag")), kServerBannerTag) << c.what;

    // The next start: the server is well again.
    rig.server.SetFaults(nlohmann::json::object());
    rig.server.WriteAnswer(rig.ServerFile("webview"), webview);
    rig.MakeEngine();
    ASSERT_TRUE(rig.Refresh()) << c.what;
    EXPECT_EQ(rig.Asked(AdRig::FilePath("webview")), 2u) << c.what;
    EXPECT_EQ(rig.prefs.GetInt("adcode_version", -1), 1) << c.what;

    rig.MakeEngine();
    ASSERT_TRUE(rig.Refresh()) << c.what;
    EXPECT_EQ(rig.Asked(AdRig::FilePath("webview")), 2u) << c.what;
    EXPECT_EQ(rig.Asked(AdRig::FilePath("bannertag")), 2u) << c.what;
  }
}

// Names become cache paths and addresses: only letters, digits, "_" and "-" pass, from the
// server's list and from the packaged list alike.
TEST(AdDataUtility, NamesThatAreNoPlainFileNamesAreSkippedWithAWarning) {
  struct Case {
    const char* what;
    const char* server_list;  // null: the list request fails and the packaged list is read
    const char* packaged_list;
    const char* hostile;
  };
  const Case cases[] = {
      {"server dots", "bannertag,...,webview", nullptr, "..."},
      {"server dotted name", "bannertag,web.view", nullptr, "web.view"},
      {"server space", "bannertag, webview", nullptr, " webview"},
      {"packaged parent", nullptr, "bannertag\n../../outside\nwebview\n", "../../outside"},
      {"packaged absolute", nullptr, "/tmp/outside\nbannertag\n", "/tmp/outside"},
  };
  for (const Case& c : cases) {
    AdRig rig;
    if (c.server_list) {
      rig.server.WriteAnswer("velmarisk/json/jsoncheck.php", c.server_list);
    } else {
      rig.server.SetFaults({{AdRig::kList, {{"status", 500}}}});
      std::ofstream(rig.root / "data" / "json" / "json_files.data", std::ios::trunc)
          << c.packaged_list;
    }
    test::LogCapture log;
    ASSERT_TRUE(rig.Refresh()) << c.what;
    const auto& names = rig.utility().names();
    EXPECT_EQ(std::find(names.begin(), names.end(), c.hostile), names.end()) << c.what;
    EXPECT_NE(std::find(names.begin(), names.end(), "bannertag"), names.end()) << c.what;
    EXPECT_TRUE(Logged(std::string("\"") + c.hostile + "\" is skipped")) << c.what;
    // Nothing asked for or written under that name, inside the cache or outside it.
    for (const auto& r : rig.server.Requests())
      EXPECT_EQ(r.value("path", "").find(c.hostile), std::string::npos) << c.what;
    EXPECT_FALSE(std::filesystem::exists(rig.root / "outside.json")) << c.what;
    EXPECT_FALSE(std::filesystem::exists("/tmp/outside.json")) << c.what;
    size_t in_cache = 0;
    for (const auto& e : std::filesystem::directory_iterator(rig.root / "save" / "cache")) {
      (void)e;
      ++in_cache;
    }
    EXPECT_EQ(in_cache, names.size()) << c.what;
  }
}

// A version request that fails is logged and downloads nothing; the cache stays the packaged one.
TEST(AdDataUtility, AFailedVersionRequestDownloadsNothing) {
  struct Case {
    const char* what;
    nlohmann::json fault;  // on adcheck.php; null: its answer is empty instead
    const char* logged;
  };
  const Case cases[] = {
      {"error status", {{"status", 503}}, "----->503"},
      {"dropped", {{"drop", true}}, "adcheck.php?version=100&os=android\n"},
      {"empty", nullptr, ": File To Empty!!"},
  };
  for (const Case& c : cases) {
    AdRig rig;
    if (c.fault.is_null())
      rig.server.WriteAnswer("velmarisk/json/adcheck.php", "");
    else
      rig.server.SetFaults({{AdRig::kVersion, c.fault}});
    test::LogCapture log;
    ASSERT_TRUE(rig.Refresh()) << c.what;
    EXPECT_TRUE(Logged(c.logged)) << c.what;
    EXPECT_EQ(rig.utility().adcode_version(), 0) << c.what;
    EXPECT_EQ(rig.Asked(AdRig::FilePath("webview")), 0u) << c.what;
    EXPECT_EQ(Slurp(rig.Cache("webview")), Slurp(rig.Packaged("webview"))) << c.what;
    EXPECT_TRUE(rig.utility().IsDone()) << c.what;
  }
}

TEST(AdDataUtility, WithoutTheListAndWithoutThePackagedListNothingIsRefreshed) {
  AdRig rig;
  rig.server.SetFaults({{AdRig::kList, {{"status", 500}}}});
  std::filesystem::remove(rig.root / "data" / "json" / "json_files.data");
  test::LogCapture log;
  ASSERT_TRUE(rig.Refresh());
  EXPECT_TRUE(Logged("File Empty Contents!: json_files"));
  EXPECT_TRUE(rig.utility().names().empty());
  EXPECT_TRUE(rig.utility().IsDone());
  EXPECT_FLOAT_EQ(rig.utility().Progress(), 1.0f);
}

// The cached files read back as records; a missing, empty or undecodable file is told apart.
TEST(AdDataUtility, FromJsonReadsTheCachedRecords) {
  AdRig rig;
  rig.server.WriteAnswer("velmarisk/json/adcheck.php", "0");
  ASSERT_TRUE(rig.Refresh());
  AdDataUtility& u = rig.utility();
  const WebViewData web = u.FromJson<WebViewData>("webview");
  ASSERT_EQ(web.bottombanners.size(), 2u);
  EXPECT_EQ(web.bottombanners[0].calltag, "Title");
  EXPECT_EQ(web.bottombanners[0].point, BannerPoint::BOTTOM_CENTER);
  EXPECT_EQ(web.bottombanners[0].size, BannerSize::SIZE_320x50);
  ASSERT_EQ(web.rectangles.size(), 1u);
  EXPECT_EQ(web.rectangles[0].size, BannerSize::SIZE_300x250);
  EXPECT_EQ(web.rectangles[0].Type(), "other1");
  EXPECT_EQ(web.up_bottombanners[0].Type(), "upscreen");
  const BannerTagData tags = u.FromJson<BannerTagData>("bannertag");
  EXPECT_EQ(tags.upbottoms, (std::vector<std::string>{"Opening", "Ending"}));
  EXPECT_EQ(tags.rectans, (std::vector<std::string>{"Result"}));

  {
    test::LogCapture log;
    EXPECT_EQ(u.FromJson<BannerTagData>("missing"), BannerTagData{});
    EXPECT_TRUE(Logged("File Not Found!: missing"));
    EXPECT_TRUE(Logged("File Not Contents!: missing"));
  }
  std::ofstream(rig.Cache("empty"), std::ios::trunc).flush();
  {
    test::LogCapture log;
    EXPECT_EQ(u.FromJson<BannerTagData>("empty"), BannerTagData{});
    EXPECT_TRUE(Logged("File Not Contents!: empty"));
    EXPECT_FALSE(Logged("File Not Found!"));
  }
  struct Bad {
    const char* text;
  };
  for (const Bad& b : {Bad{"{not json"}, Bad{R"({"tops": "Title"})"}, Bad{"[1, 2]"}}) {
    std::ofstream(rig.Cache("bad"), std::ios::trunc) << b.text;
    try {
      (void)u.FromJson<BannerTagData>("bad");
      ADD_FAILURE() << b.text << " decoded";
    } catch (const AdException& e) {
      EXPECT_STREQ(e.what(), "FromJsonOverwrite Error!! : bad");
      EXPECT_FALSE(e.InnerMessage().empty()) << b.text;
    }
  }
}

}  // namespace
}  // namespace qm
