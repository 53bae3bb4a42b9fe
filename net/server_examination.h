// The content server's base URL for the whole run, and the reachability check that switches it,
// once and for good, to the fallback content server when the check fails or times out. The
// fallback is reached over https like the content server: no request is ever downgraded.
#pragma once

#include <string>
#include <string_view>

#include "engine/sequence.h"
#include "engine/singleton.h"
#include "net/xml_extension.h"

namespace qm {

class ServerExamination : public Singleton<ServerExamination> {
 public:
  static constexpr std::string_view kTypeName = "ServerExamination";
  static constexpr double kTimeout = 5.0;
  // The path the check asks for, under the base URL.
  static constexpr std::string_view kCheckPath = "init_and.php?version=100";

  // "https://" + host + "/": a server's root URL; empty for an empty host (not configured).
  static std::string RootUrl(std::string_view host);
  // The root URL + "velmarisk/".
  static std::string BaseUrlOf(std::string_view host);

  void Awake() override;

  // The current base URL, ending in "/"; empty when no content server is configured.
  const std::string& BaseURL() const { return base_url_; }
  void SetBaseURL(std::string url) { base_url_ = std::move(url); }
  // The fallback content server's root URL (empty when none is configured).
  std::string FallbackRoot() const;
  bool IsDone() const { return is_done_; }
  bool IsTimeout() const { return is_timeout_; }
  bool switched() const { return switched_; }

  // Timed: the reachability check (a GET of the base URL + kCheckPath, 5 s on the game clock).
  // A time-out or an error switches to the fallback; an answer sets IsDone. Ends one frame after.
  Seq IRequestWWW();
  // Clears IsDone and switches the base URL to the fallback (it stays there for the run).
  void RequestWWWFaild();

  // The text forms of the values, concatenated in order (as XMLExtension::StringBuild).
  template <class... A>
  static std::string StringBuild(const A&... values);

 private:
  std::string base_url_;
  bool is_done_ = false;
  bool is_timeout_ = false;
  bool switched_ = false;
};

template <class... A>
std::string ServerExamination::StringBuild(const A&... values) {
  return XMLExtension::StringBuild(values...);
}

}  // namespace qm
