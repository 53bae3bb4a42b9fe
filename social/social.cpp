/*
 * Opens social pages directly, or fetches a share text from the content server and opens a compose
 * page containing it. Twitter and LINE set the type and go through StartTextRequest to IGetText;
 * Share starts IShareText, which only logs its answer. Both sequences hand the POST and the wait
 * to PostForText, which reports success by filling an optional. The requesting_ count turns away
 * another Twitter or LINE request while one is running. Each address to be opened passes through
 * Open, which accepts https only.
 */
#include "social/social.h"

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "engine/debug.h"
#include "engine/engine.h"
#include "net/constans.h"
#include "net/request_watch.h"
#include "net/server_examination.h"
#include "persistence/save_keys.h"
#include "social/form_encoding.h"

namespace qm {

namespace {

// Indexed by the enum's value in Describe, so the order must follow SNSType; the list in Bind
// repeats the same names.
constexpr const char* kTypeNames[] = {"Twitter", "LINE", "LINE_FRIENDS", "FaceBook", "All"};

}  // namespace

void Social::Bind(Social& self, Binder& b) {
  b.Enum("type", self.type, {"Twitter", "LINE", "LINE_FRIENDS", "FaceBook", "All"});
  b.Field("field", self.field);
  b.Field("last_stage", self.last_stage);
  // The line is captured by value, so the check can still name it without needing the binder.
  b.Verify([line = b.Line()](SceneCheck& check) {
    if (!check.Known(NameKind::Sound, kButtonSound))
      check.Report(line,
                   fmt::format("Social: no sound entry \"{}\" (OnSNS plays it)", kButtonSound));
  });
}

std::string Social::Describe() const {
  return fmt::format("type {} field {}{}", kTypeNames[static_cast<int>(type)], field,
                     requesting() ? " (asking)" : "");
}

int Social::SceneField() const {
  if (last_stage) {
    if (const PreferenceStore* prefs = engine().platform().prefs) {
      const int cleared = keys::Read(*prefs, keys::kLastStage);
      // A stored value of 0 or less counts as no stage cleared, and the component's own number is
      // used.
      if (cleared > 0) return cleared;
    }
  }
  return field;
}

std::string Social::ShareUrl() const {
  const std::string& base = ServerExamination::Instance(engine()).BaseURL();
  // An empty base gives an empty result rather than a bare path, since the callers test for empty
  // to see whether a server is configured.
  return base.empty() ? std::string() : base + std::string(Constans::ShareURL);
}

std::string Social::ComposeAddress(SNSType t, const ServiceConfig* services,
                                   std::string_view text) {
  if (!services) return {};
  const std::string* host = nullptr;
  std::string_view path;
  switch (t) {
    case SNSType::Twitter:
      host = &services->twitter_web_host;
      path = kTwitterCompose;
      break;
    case SNSType::LINE:
      // Served over https like the other network's: a share text never goes out in the clear.
      host = &services->line_web_host;
      path = kLineCompose;
      break;
    case SNSType::LINE_FRIENDS:
    case SNSType::FaceBook:
    case SNSType::All:
      return {};
  }
  if (host->empty()) return {};
  // Only the text is encoded; host and path go in as they are. For Twitter the text "a b" ends the
  // address as "/intent/tweet?&text=a+b".
  return "https://" + *host + std::string(path) + FormUrlEncode(text);
}

void Social::Open(const std::string& url, std::string_view what) const {
  if (url.empty()) {
    Debug::LogWarning(fmt::format("Social: no {} configured; nothing opened", what));
    return;
  }
  if (!IsHttpsAddress(url)) {
    Debug::LogWarning(
        fmt::format("Social: the {} \"{}\" is not an https address; nothing opened", what, url));
    return;
  }
  // Without a host the call ends silently, unlike the two logged refusals above.
  if (Host* host = engine().platform().host) host->OpenUrl(url);
}

void Social::OnSNS() {
  if (Audio* audio = engine().platform().audio) audio->Play(kButtonSound);
  const ServiceConfig* c = engine().platform().services;
  switch (type) {
    case SNSType::Twitter:
      // With no service configuration an empty address is passed on, so Open logs the missing
      // setting by name.
      Open(c ? c->twitter_url : std::string(), "Twitter page (twitter_url)");
      break;
    case SNSType::LINE:
    case SNSType::LINE_FRIENDS:
      Open(c ? c->line_url : std::string(), "LINE page (line_url)");
      break;
    case SNSType::FaceBook:
      break;  // no page of the maker's there
    case SNSType::All:
      Share();
      break;
  }
}

void Social::Twitter(int _field) {
  // Set before the request starts, because IGetText chooses the compose page from this member once
  // the answer is in.
  type = SNSType::Twitter;
  StartTextRequest(_field, "twitter");
}

void Social::LINE(int _field) {
  type = SNSType::LINE;
  StartTextRequest(_field, "line");
}

void Social::Share() {
  const std::string url = ShareUrl();
  if (url.empty()) {
    Debug::LogWarning("Social: no content server configured; no share text asked");
    return;
  }
  owner().StartSequence(IShareText(url, field), "Social.IShareText");
}

void Social::StartTextRequest(int _field, const char* type_text) {
  if (requesting()) {
    Debug::Log("Social: a share text is already on its way");
    return;
  }
  const std::string url = ShareUrl();
  if (url.empty()) {
    Debug::LogWarning("Social: no content server configured; no share text asked");
    return;
  }
  owner().StartSequence(IGetText(url, _field, type_text), "Social.IGetText");
}

// text points to a local of the awaiting sequence, which stays alive while suspended here. It is
// written only on success, so an empty optional covers every failure. The url and form are taken
// by value because a coroutine outlives the call that started it.
Seq Social::PostForText(std::string url, FormFields form, std::optional<std::string>* text) {
  Http* http = engine().platform().http;
  if (!http) co_return;
  std::unique_ptr<HttpRequest> req = http->Post(url, form);
  if (!req) {
    Debug::LogWarning("Social: the share text request could not be made");
    co_return;
  }
  // The wait's condition holds a plain pointer; req stays in this coroutine's frame and keeps the
  // request alive until the wait ends. Destroying the sequence releases the request too.
  const HttpRequest* watched = req.get();
  co_await Until{[watched] { return watched->Done(); }};
  const std::string error = RequestError(*req);
  // An empty error string means the answer is good; otherwise the body is not used.
  if (!error.empty()) {
    Debug::LogWarning(fmt::format("Social: no share text ({}): {}", url, error));
    co_return;
  }
  *text = req->Body();
}

Seq Social::IGetText(std::string downloadurl, int _field, std::string _type) {
  if (!engine().platform().http) co_return;
  // Counted up only after the check for an HTTP client, and counted down by Done's destructor on
  // every exit, including destruction of the sequence while it waits. A missed decrement would
  // leave requesting() true and block later taps.
  ++requesting_;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{requesting_};
  std::optional<std::string> answer;
  FormFields form;
  form.emplace_back("type", _type);
  form.emplace_back("com", std::to_string(_field));
  co_await PostForText(downloadurl, std::move(form), &answer);
  // PostForText logs its own request failures, so there is nothing to add here. An empty body
  // still counts as an answer and opens a compose page without text.
  if (!answer) co_return;
  // Keeps an exception from building or opening the address inside this sequence, where it is
  // logged.
  try {
    const std::string& text = *answer;
    Debug::Log("www.text----------->" + text);
    switch (type) {
      case SNSType::Twitter:
        Open(ComposeAddress(type, engine().platform().services, text),
             "Twitter compose page (twitter_web_host)");
        break;
      case SNSType::LINE:
        Open(ComposeAddress(type, engine().platform().services, text),
             "LINE compose page (line_web_host)");
        break;
      default:
        Debug::LogWarning("Social: no compose page for this type; nothing opened");
        break;
    }
  } catch (const std::exception& e) {
    Debug::LogError(fmt::format("Social: the share text could not be handled: {}", e.what()));
  }
}

Seq Social::IShareText(std::string downloadurl, int _field) {
  std::optional<std::string> answer;
  FormFields form;
  // No "type" field is sent, which sets this request apart from IGetText's: field 7 posts just
  // com=7.
  form.emplace_back("com", std::to_string(_field));
  co_await PostForText(downloadurl, std::move(form), &answer);
  if (!answer) co_return;
  Debug::Log("www.text----------->" + *answer);
  Debug::Log("Share");
}

}  // namespace qm
