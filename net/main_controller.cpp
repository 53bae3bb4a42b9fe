/*
 * Sets up the controller that stays alive across scenes. Awake copies the service configuration
 * into the public fields, and Start loads the resource bundle once. The fields are copies, so a
 * later change in the configuration shows only after ReadConfiguration runs again. The sound
 * shortcuts use none of this state, just the engine passed to them.
 */
#include "net/main_controller.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "net/constans.h"
#include "platform/files.h"
#include "sound/sound_shortcuts.h"

namespace qm {

void MainController::Awake() {
  // A second instance leaves here, before it could mark its own object as kept.
  if (!CheckInstance()) return;
  owner().KeepAcrossScenes();
  ReadConfiguration();
}

Seq MainController::Start() {
  LoadResourceBundle();
  // No co_return here, so this is a plain function: the bundle is loaded during the call itself
  // and an empty sequence is handed back.
  return {};
}

void MainController::ReadConfiguration() {
  const ServiceConfig* c = engine().platform().services;
  // With no services, the fields are reset from this default record instead of keeping older
  // values.
  const ServiceConfig none;
  const ServiceConfig& s = c ? *c : none;
  BUNDLE = s.bundle;
  DOMAIN = s.app_host;
  MAIL_ADDRESS = s.mail_address;
  iOS_STORE_URL = s.ios_store_url;
  ANDROID_STORE_URL = s.android_store_url;
  REWARD_UNIT_IOS = s.ios_units.reward;
  REWARD_UNIT_ANDROID = s.android_units.reward;
  INTERSTITIAL_UNIT_IOS = s.ios_units.interstitial;
  INTERSTITIAL_UNIT_ANDROID = s.android_units.interstitial;
  BANNER_UNIT_IOS = s.ios_units.banner;
  BANNER_UNIT_ANDROID = s.android_units.banner;
  MREC_UNIT_IOS = s.ios_units.mrec;
  MREC_UNIT_ANDROID = s.android_units.mrec;
  DEVELOPPER_iOS_URL = s.developer_ios_url;
  DEVELOPPER_ANDROID_URL = s.developer_android_url;
  LINE_URL = s.line_url;
  TWITTER_URL = s.twitter_url;
  PRIVASY_URL = Constans::PolicyURL(c);
}

void MainController::LoadResourceBundle() {
  // A failed load leaves myresources without a value, so loadResource can try again later.
  if (myresources) return;
  const Files* files = engine().platform().files;
  if (!files) {
    Debug::LogError("MainController: no data folder to load the resource bundle from");
    return;
  }
  const std::filesystem::path path = files->DataFolder() / std::string(kResourceBundle);
  std::optional<std::string> bytes = ReadText(path);
  if (!bytes) {
    Debug::LogError(fmt::format("{}: the resource bundle cannot be read", path.string()));
    return;
  }
  myresources = std::move(bytes);
  Debug::Log("アセットバンドル読み込んだ");
  assetBundleComplete = true;
}

std::string MainController::Describe() const {
  return fmt::format("APPLY_CHECK={} assetBundleComplete={} DOMAIN={}", APPLY_CHECK,
                     assetBundleComplete, DOMAIN.empty() ? "(none)" : DOMAIN);
}

void MainController::PlaySE_mokuzai_btn(Engine& e) {
  // The qm:: prefix is needed here and in the shortcuts below: without it the name would find this
  // member, which would call itself without end.
  qm::PlaySE_mokuzai_btn(e);
}
void MainController::PlaySE_mokuzai_open(Engine& e) {
  qm::PlaySE_mokuzai_open(e);
}
void MainController::PlaySE_panel_btn(Engine& e) {
  qm::PlaySE_panel_btn(e);
}
void MainController::PlaySE_tetu_btn(Engine& e) {
  qm::PlaySE_tetu_btn(e);
}
void MainController::PlaySE_UI_btn(Engine& e) {
  qm::PlaySE_UI_btn(e);
}
void MainController::PlaySE_UI_keybord(Engine& e) {
  qm::PlaySE_UI_keybord(e);
}
void MainController::PlaySE_UI_faild(Engine& e) {
  qm::PlaySE_UI_faild(e);
}

}  // namespace qm
