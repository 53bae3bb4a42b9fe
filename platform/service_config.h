// The addresses and identities the game reaches its outside services with: the server hosts,
// the package identifier, the store and social pages, the ad-unit ids and the SDK keys. Every
// value is configuration: git holds placeholders, real values come at run time from an untracked
// file or the environment (the app fills this; game code only reads it).
#pragma once

#include <string>

namespace qm {

// The ad-unit ids of one platform's build (16 lowercase hexadecimal characters each).
struct AdUnitIds {
  std::string reward, interstitial, banner, mrec;
};

struct ServiceConfig {
  // "host" or "host:port". The app server answers the boot request and the promotion page; the
  // content server and its fallback answer everything under the base URL.
  std::string app_host;
  std::string content_host;
  std::string fallback_host;
  // The certificate authorities trusted for https (PEM file); empty: the system's.
  std::string ca_file;

  std::string bundle;        // the app's package identifier
  std::string and_aid;       // the app's id on the maker's log server (5 digits), this build's
  std::string ios_aid;       // the same for the other platform's build (not sent from here)
  std::string mail_address;  // the maker's contact address (the report mail)
  std::string ios_store_url, android_store_url;
  std::string developer_ios_url, developer_android_url;
  std::string line_url, twitter_url;  // the maker's pages on the two social networks
  // The hosts ("host" or "host:port") of the two networks' web addresses, whose compose pages
  // the share texts are opened in (always over https).
  std::string twitter_web_host, line_web_host;
  AdUnitIds ios_units, android_units;
  std::string ad_sdk_key;           // the ad mediation SDK's key
  std::string attribution_key;      // the boot answer's member that switches attribution on
  std::string attribution_sdk_key;  // the attribution SDK's key
  std::string report_url;           // the app data report's endpoint (full URL up to the query)
  std::string member_check_url;     // the player data summary's endpoint
};

}  // namespace qm
