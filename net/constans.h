// The constant table the server code shares: the app's names and versions, the server paths the
// users join to the roots, and the configured values (package id, log-server app ids, server
// roots) read from the service configuration. It holds no state and sends nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/service_config.h"

namespace qm {

struct Constans {
  static constexpr std::string_view アプリ名 = "クエンモラ";
  static constexpr std::string_view バンドルバージョン = "1.0.0";
  static constexpr std::string_view バージョン = "100";
  static constexpr std::string_view OS = "android";
  static constexpr std::string_view AppBundle = "velmarisk";
  static constexpr std::string_view AndroidInstalCheckURL = "access_a.php";
  static constexpr std::string_view iOSInstalCheckURL = "access_i.php";
  static constexpr std::string_view VornPackageURL = "api/escape/vornpackage.php";
  static constexpr std::string_view TwitterURL = "twitter/str.php";
  static constexpr std::string_view LINEURL = "line/str.php";
  static constexpr std::string_view ShareURL = "share/str.php";
  static constexpr std::string_view LoadXML_a_URL = "init_and.php";
  static constexpr std::string_view LoadXML_i_URL = "init_ios.php";
  static constexpr std::string_view RegistryURL = "api/escape/appli_log.php";
  static constexpr std::string_view EscapeBannerURL = "api/escape/escape_icon.php";
  static constexpr std::string_view kInstallCheckPath = "api/escape/installcheck.php";
  static constexpr std::string_view kPolicyPath = "api/template/escape/privacypolicy.html";
  static constexpr double DamagePopupMedium = 20;  // not used by the game

  // Configuration; each is empty when `services` is null or does not set it.
  static std::string バンドル名(const ServiceConfig* services);  // the package identifier
  static std::string and_aid(const ServiceConfig* services);     // 5 digits
  static std::string ios_aid(const ServiceConfig* services);     // 5 digits
  // The content server's root, "https://" + host + "/".
  static std::string baseurl(const ServiceConfig* services);
  // The fallback content server's root, also over https: no request is ever downgraded.
  static std::string subbaseurl(const ServiceConfig* services);
  // baseurl + the install-check page.
  static std::string InstallCheck(const ServiceConfig* services);
  // baseurl + the privacy policy page.
  static std::string PolicyURL(const ServiceConfig* services);
};

}  // namespace qm
