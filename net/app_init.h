// The boot request: once per start, asks the app server for the switches that govern the ads and
// three limits, stores them, and keeps asking every `retry_interval` seconds until a valid answer
// comes. It sends nothing while no app server is configured. It owns its request while it runs.
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/sequence.h"
#include "loader/binder.h"
#include "net/init_data.h"

namespace qm {

class AppInit : public Component {
 public:
  static constexpr std::string_view kTypeName = "AppInit";
  static constexpr std::string_view kOs = "android";

  std::string url;                // the boot request's address; empty until it is built
  bool isAttribution = false;     // the answer switches attribution on
  bool is_jisha_webview = false;  // the answer switches the in-house promotion page on
  bool isComplete = false;        // a valid answer has been stored
  float retry_interval = 10;      // seconds between a failed try and the next

  static void Bind(AppInit& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }
  // Builds `url` from "INSTALL" and starts the request sequence (a component added at run time
  // is started by whoever adds it calling Awake, as Singleton::Instance does).
  void Awake() override;
  std::string Describe() const override;

  // Requests sent so far in this run.
  int attempts() const { return attempts_; }

  // The platform's English name of a two-letter language code ("ja" -> "Japanese"); "Unknown"
  // for a code it does not name.
  static std::string_view LanguageName(std::string_view code);
  // "https://" + host + "/app/quenmora/init.php?installsend=..&os=android&version=..&bundle=..
  // &lang=..", every value percent-encoded.
  static std::string BootUrl(std::string_view host, int install, std::string_view bundle,
                             std::string_view language);

 private:
  // Timed: the request, retried until a valid answer has been applied.
  Seq RequestSequence();
  // Applies a read answer in order; false at the first number that does not convert (what was
  // applied before it stays).
  bool Apply(const InitData& d);

  int attempts_ = 0;
};

}  // namespace qm
