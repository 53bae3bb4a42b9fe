// The shipped result scene run headless with its questionnaire, with or without the reference
// server: what the questionnaire's tests drive. Taps go through the normal hit test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/app.h"
#include "engine/toggle.h"
#include "platform/files.h"
#include "questionnaire/appli_questionnaire.h"
#include "questionnaire/choice_answer.h"
#include "questionnaire/input_space.h"
#include "support/live_server.h"

namespace qm::test {

namespace fs = std::filesystem;

class QuestionnaireRig {
 public:
  // `server` null: no servers configured (the definition is then given to Create by hand).
  explicit QuestionnaireRig(const std::string& name, LiveServer* server = nullptr,
                            int32_t flag = -1) {
    dir_ = fs::temp_directory_path() / ("qm_questionnaire_" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "save");
    AppOptions o;
    o.headless = true;
    o.save_dir = dir_ / "save";
    o.content_dir = QM_CONTENT_DIR;
    o.lang = "en";
    o.scene = "Result";
    if (server) {
      WriteText(dir_ / "servers.yaml", "app_host: " + server->host() + "\ncontent_host: " +
                                           server->host() + "\nfallback_host: " + server->host() +
                                           "\nca_file: " + server->ca_file().string() + "\n");
      o.servers_file = dir_ / "servers.yaml";
    }
    app_ = std::make_unique<App>(o, out_, err_,
                                 [](const char*) -> std::optional<std::string> { return {}; });
    if (!app_->Init()) throw std::runtime_error(err_.str());
    if (flag >= 0) app_->prefs().SetInt("アンケート", flag);
    if (!app_->StartScene()) throw std::runtime_error(err_.str());
  }
  ~QuestionnaireRig() {
    app_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  App& app() { return *app_; }
  Engine& engine() { return app_->engine(); }
  UIQuestionnaire::AppliQuestionnaire& q() {
    return *engine().Find("Questionnaire")->Get<UIQuestionnaire::AppliQuestionnaire>();
  }
  Object* Find(std::string_view name) { return engine().Find(name); }
  bool Shown(std::string_view name) {
    Object* o = Find(name);
    return o && o->ActiveInHierarchy();
  }
  // The shown page's object.
  Object& Page() { return q().page_list.at(q().page_number)->owner(); }
  // Row k (from 1) of the shown page's widget of that name ("CheckBox" or "RadioButton").
  Toggle& Row(std::string_view widget, int k) {
    return *Page().ChildNamed(widget)->ChildNamed("Option" + std::to_string(k))->Get<Toggle>();
  }
  // A tap through the hit test at the centre of `o`.
  void Tap(Object& o) {
    const Vec2 at = engine().ScreenCenterOf(o);
    engine().SetPointer(true, at);
    app_->Step();
    engine().SetPointer(false, at);
    app_->Step();
  }
  void Tap(std::string_view name) { Tap(*Find(name)); }
  int32_t Flag() { return app_->prefs().GetInt("アンケート", 0); }
  std::string Errors() const { return err_.str(); }

 private:
  fs::path dir_;
  std::ostringstream out_, err_;
  std::unique_ptr<App> app_;
};

}  // namespace qm::test
