/*
 * Pins down the names, value types and defaults of the keys under which progress and settings are
 * stored. A key object carries its stored name and its reader's default, and the helpers Read,
 * ReadIfPresent, Has and Write apply it to a store, here one held in memory. Numbered families
 * build their names on demand, while the fixed keys are listed in a table that gives each a type
 * and a read-only mark. TypeOfKey works the other way, from a bare name back to a type. A changed
 * name or type would cut existing saves off from their readers, so the expected texts are spelled
 * out in full.
 */
#include "persistence/save_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>

#include "backends/headless/memory_prefs.h"

namespace qm {
namespace {

TEST(SaveKeys, FamilyNamesAreBuiltFromTheirNumbers) {
  struct Case {
    // Owns a copy of the name, since the key object that built it is a temporary.
    std::string built;
    std::string expected;
  };
  for (const Case& c : {
           Case{keys::ClearStage(1).name, "ClearStage1"},
           Case{keys::ClearStage(8).name, "ClearStage8"},
           Case{keys::Hint(3, 0).name, "Hint3_0"},
           Case{keys::Hint(8, 2).name, "Hint8_2"},
           Case{keys::HintStage(5).name, "Hint5"},
           Case{keys::CacheStamp("adlist.json").name, "adlist_json"},
           Case{keys::CacheStamp("cache/ad.banner.json").name, "ad.banner_json"},
           Case{keys::CacheStamp("plain").name, "plain_json"},
       })
    EXPECT_EQ(c.built, c.expected);
}

TEST(SaveKeys, MissingKeysReadAsTheirReadersDefaults) {
  // The store is const, so a read that falls back to a default cannot write that default into it.
  const MemoryPrefs empty;
  EXPECT_EQ(keys::Read(empty, keys::kClearMode), 0);
  EXPECT_EQ(keys::Read(empty, keys::kFadeMin), 1.4f);
  EXPECT_EQ(keys::Read(empty, keys::kFadeMax), 2.0f);
  EXPECT_EQ(keys::Read(empty, keys::kStselectShowrate), 100);
  // This flag is kept as the text "false", not as a number, so callers compare strings.
  EXPECT_EQ(keys::Read(empty, keys::kGetMoney), "false");
  EXPECT_EQ(keys::Read(empty, keys::kCheckEnding), "false");
  EXPECT_EQ(keys::Read(empty, keys::kEndingFlg), "false");
  EXPECT_EQ(keys::Read(empty, keys::kUseTerminal), "smartphone");
  EXPECT_EQ(keys::Read(empty, keys::kTitleEvents), "none");
  EXPECT_EQ(keys::Read(empty, keys::kInstall), 1);
  EXPECT_EQ(keys::Read(empty, keys::kHash), "000000000000");
  EXPECT_EQ(keys::Read(empty, keys::kGetSettingXmlTime), "01/01/2000 00:00:00");
  EXPECT_EQ(keys::Read(empty, keys::kDpiRatio), 0.5f);
  EXPECT_EQ(keys::Read(empty, keys::kWebDpiRatio), 0.5f);
  EXPECT_EQ(keys::Read(empty, keys::kIsTablet), "false");
  EXPECT_EQ(keys::Read(empty, keys::kAdcodeVersion), 0);
  EXPECT_EQ(keys::Read(empty, keys::kToolPos), 0);
  EXPECT_EQ(keys::Read(empty, keys::kQuestionnaire), 0);
  EXPECT_EQ(keys::Read(empty, keys::kMuteSetting), "OFF");
  EXPECT_EQ(keys::Read(empty, keys::kMiniBest), 0);
  // Reading through ReadIfPresent lets a caller tell a missing seed from any stored number.
  EXPECT_EQ(keys::ReadIfPresent(empty, keys::kMiniSeed), std::nullopt);
  EXPECT_EQ(keys::Read(empty, keys::Hint(2, 1)), "lock");
  EXPECT_FALSE(keys::Has(empty, keys::ClearStage(1)));
  EXPECT_EQ(keys::ReadIfPresent(empty, keys::kDpi), std::nullopt);
}

TEST(SaveKeys, TheJapaneseKeysAreTheirExactUtf8Texts) {
  // The bytes are escaped so that the check does not depend on the encoding of this source file.
  // Four characters of three bytes each make 12 bytes; another spelling that merely looks the same
  // would miss the stored value.
  EXPECT_EQ(keys::kCookie.name, "\xE3\x82\xAF\xE3\x83\x83\xE3\x82\xAD\xE3\x83\xBC");
  EXPECT_EQ(keys::kQuestionnaire.name,
            "\xE3\x82\xA2\xE3\x83\xB3\xE3\x82\xB1\xE3\x83\xBC\xE3\x83\x88");
}

TEST(SaveKeys, WritesGoUnderThePlainKeyWithTheTableType) {
  MemoryPrefs store;
  keys::Write(store, keys::kLastStage, 3);
  keys::Write(store, keys::kPauseLimitSecound, 2.5f);
  keys::Write(store, keys::ClearStage(3), keys::kClearValue);
  keys::Write(store, keys::kCookie, "cipher");
  // Looks at the alternative held in the variant, not just the value, so an int written as a float
  // or text would fail.
  EXPECT_TRUE(std::holds_alternative<int32_t>(store.values().at("LastStage")));
  EXPECT_TRUE(std::holds_alternative<float>(store.values().at("PAUSE_LIMIT_SECOUND")));
  EXPECT_EQ(store.GetString("ClearStage3"), "Clear");
  EXPECT_EQ(keys::Read(store, keys::kCookie), "cipher");
  EXPECT_TRUE(keys::Has(store, keys::ClearStage(3)));
  // The table below marks Dpi read-only, so the value goes in through the store itself and not
  // through keys::Write.
  store.SetInt(keys::kDpi.name, 320);
  EXPECT_EQ(keys::ReadIfPresent(store, keys::kDpi), 320);
}

TEST(SaveKeys, TheTableNamesEveryFixedKeyOnceWithItsType) {
  std::set<std::string_view> names, read_only;
  for (const keys::KeyInfo& k : keys::FixedKeys()) {
    // insert reports false in second when the name is already in the set, which catches a key
    // listed twice.
    EXPECT_TRUE(names.insert(k.name).second) << "twice: " << k.name;
    if (k.read_only) read_only.insert(k.name);
  }
  // Adding or removing a fixed key means changing this count, and the read-only set below if the
  // key is one of those.
  EXPECT_EQ(names.size(), 32u);
  EXPECT_EQ(read_only,
            (std::set<std::string_view>{"clear_mode", "fade_min", "fade_max", "stselect_showrate",
                                        "hash", "Dpi", "ToolPos", "MUTESETTING", "mini_seed"}));
  // Types are checked on nine sample names, three for each type; other keys pass through the loop
  // with no expectation.
  for (const keys::KeyInfo& k : keys::FixedKeys()) {
    if (k.name == "fade_min" || k.name == "DpiRatio" || k.name == "MENU_LIMIT_SECOUND") {
      EXPECT_EQ(k.type, keys::StoreType::Float) << k.name;
    } else if (k.name == "INSTALL" || k.name == "アンケート" || k.name == "ReviewFin") {
      EXPECT_EQ(k.type, keys::StoreType::Int) << k.name;
    } else if (k.name == "クッキー" || k.name == "KeysInfo" || k.name == "getSettingXmlTime") {
      EXPECT_EQ(k.type, keys::StoreType::Text) << k.name;
    }
  }
}

TEST(SaveKeys, TypeOfKeyKnowsTheFixedKeysAndTheFamilies) {
  using T = keys::StoreType;
  struct Case {
    std::string name;
    std::optional<T> type;
  };
  // A family name counts only when its variable part is there and well formed: "ClearStage" lacks
  // its number, "HintX" has a letter in its place, "Hint1_" lacks the second number and "_json"
  // has no stem. "getmoney" differs from "get_money" by one underscore and is still unknown.
  const Case cases[] = {
      {"LastStage", T::Int},
      {"fade_min", T::Float},
      {"get_money", T::Text},
      {keys::ClearStage(3).name, T::Text},
      {keys::Hint(2, 1).name, T::Text},
      {keys::HintStage(8).name, T::Text},
      {keys::CacheStamp("dir/adlist.json").name, T::Text},
      {"ClearStage", std::nullopt},
      {"ClearStageX", std::nullopt},
      {"Hint1_", std::nullopt},
      {"HintX", std::nullopt},
      {"_json", std::nullopt},
      {"getmoney", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(keys::TypeOfKey(c.name), c.type) << c.name;
}

}  // namespace
}  // namespace qm
