// The app controller kept across scenes: app-wide constants, configured values, the switch the
// boot answer sets, the resource bundle loaded at start and the button sound shortcuts. It sends
// no request (AppInit does) and plays no sound itself (the sound manager does).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "engine/singleton.h"

namespace qm {

class MainController : public Singleton<MainController> {
 public:
  static constexpr std::string_view kTypeName = "MainController";

  // --- constants ---
  static constexpr std::string_view VERSION = "1.1.0";
  static constexpr std::string_view DBVERSION = "1.0.0";
  static constexpr std::string_view APPNAME = "quenmora";  // the app's name in server paths
  static constexpr std::string_view APPNAMEEN = "enquenmora";
  static constexpr std::string_view SNSMESSAGE = "脱出ゲーム\nクエンモラ\nアプリURL = ";
  // Defaults the ad start-up writes when the boot answer does not come.
  static constexpr float PAUSELIMITSECOUND = 10;
  static constexpr float MENULIMITSECOUND = 10;
  static constexpr int MENULIMITCOUNT = 3;
  static constexpr bool DEBUGMODE = false;
  // The resource bundle's file in the read-only data folder.
  static constexpr std::string_view kResourceBundle = "myresources";

  // --- configuration (empty when not configured) ---
  std::string BUNDLE;  // the package identifier
  std::string DOMAIN;  // the app server, "host" or "host:port"
  std::string MAIL_ADDRESS;
  std::string iOS_STORE_URL, ANDROID_STORE_URL;
  std::string REWARD_UNIT_IOS, REWARD_UNIT_ANDROID;
  std::string INTERSTITIAL_UNIT_IOS, INTERSTITIAL_UNIT_ANDROID;
  std::string BANNER_UNIT_IOS, BANNER_UNIT_ANDROID;
  std::string MREC_UNIT_IOS, MREC_UNIT_ANDROID;
  std::string DEVELOPPER_iOS_URL, DEVELOPPER_ANDROID_URL;
  std::string LINE_URL, TWITTER_URL;
  std::string PRIVASY_URL;  // the privacy policy page on the content server

  // --- state ---
  // Set by a valid boot answer ("apply" is "1"); banners and in-house ads stay away while it is.
  bool APPLY_CHECK = false;
  // The loaded resource bundle (the game reads nothing from it); none before it is loaded.
  std::optional<std::string> myresources;
  bool assetBundleComplete = false;
  Object* admanager = nullptr;  // the ad start-up's object, not owned

  // The one instance becomes kept across scenes and reads the configuration; a second one
  // destroys its own object.
  void Awake() override;
  // Loads the resource bundle if it is not loaded yet.
  Seq Start() override;
  std::string Describe() const override;

  // Refreshes the configuration fields from engine().platform().services.
  void ReadConfiguration();
  // Loads "myresources" from the read-only data folder once; a file that cannot be read is
  // reported as an error naming it, and assetBundleComplete stays false.
  void LoadResourceBundle();
  static void loadResource(Engine& engine) { Instance(engine).LoadResourceBundle(); }

  // The sound shortcuts: one effect each through the sound manager, loop count 0.
  static void PlaySE_mokuzai_btn(Engine& engine);
  static void PlaySE_mokuzai_open(Engine& engine);
  static void PlaySE_panel_btn(Engine& engine);
  static void PlaySE_tetu_btn(Engine& engine);
  static void PlaySE_UI_btn(Engine& engine);
  static void PlaySE_UI_keybord(Engine& engine);
  static void PlaySE_UI_faild(Engine& engine);
};

}  // namespace qm
