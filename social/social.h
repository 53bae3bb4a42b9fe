// The sharing button component: opens one of the maker's social pages, or asks the content server
// for a ready-made share text and opens the network's compose page with it. It owns the requests
// it starts (they end with its object); what is opened passes the host's address rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"
#include "platform/http.h"
#include "platform/service_config.h"

namespace qm {

enum class SNSType { Twitter, LINE, LINE_FRIENDS, FaceBook, All };

class Social : public Component {
 public:
  static constexpr std::string_view kTypeName = "Social";
  static constexpr std::string_view kButtonSound = "btn";
  // The compose pages under the networks' web addresses; the encoded text follows.
  static constexpr std::string_view kTwitterCompose = "/intent/tweet?&text=";
  static constexpr std::string_view kLineCompose = "/R/msg/text/?";

  SNSType type = SNSType::Twitter;
  int field = 0;  // the share text's number, sent as "com"
  // Scene field "last_stage": the share texts of the buttons that take their number from the scene
  // ask for the stage cleared last ("LastStage") instead of `field`, when there is one.
  bool last_stage = false;

  static void Bind(Social& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;

  // Plays "btn", then by `type`: the maker's Twitter or LINE page (Twitter, LINE, LINE_FRIENDS),
  // nothing (FaceBook), or Share() (All).
  void OnSNS();
  // `type` = Twitter / LINE, then the share text for `_field` of that network, opened in its
  // compose page once the server answers.
  void Twitter(int _field);
  void LINE(int _field);
  // The plain share text for `field`, asked and only logged.
  void Share();
  // The number a button without one of its own shares: "LastStage" when `last_stage` is set and a
  // stage has been cleared, else `field`.
  int SceneField() const;

  // Timed: POSTs "type" = `_type` and "com" = `_field` to `downloadurl` and waits for the answer
  // (bounded by the HTTP client's own time-out). Answered with 2xx: the compose page of `type`
  // with the text; otherwise the error is logged and nothing is opened.
  Seq IGetText(std::string downloadurl, int _field, std::string _type);
  // Timed: POSTs "com" = `_field` alone and logs the answer.
  Seq IShareText(std::string downloadurl, int _field);

  // The base URL + "share/str.php"; empty when no content server is configured.
  std::string ShareUrl() const;
  // The compose address of `t` with `text` form-encoded: "https://" + the network's web host +
  // its compose path + the text. Empty for a type without a compose page, or with no host
  // configured.
  static std::string ComposeAddress(SNSType t, const ServiceConfig* services,
                                    std::string_view text);

  // Whether a share-text request of this component is on its way (a tap then does nothing).
  bool requesting() const { return requesting_ > 0; }

 private:
  void StartTextRequest(int _field, const char* type_text);
  // Timed: POSTs `form` to `url` and waits for the answer; a 2xx answer's body goes to `*text`,
  // anything else is logged and leaves it empty.
  Seq PostForText(std::string url, FormFields form, std::optional<std::string>* text);
  // Hands `url` to the host if it passes the address rule; logs why not otherwise.
  void Open(const std::string& url, std::string_view what) const;
  int requesting_ = 0;
};

}  // namespace qm
