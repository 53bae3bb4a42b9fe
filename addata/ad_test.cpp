/*
 * Runs the loading screen as one coroutine: Start awaits the settings document, then starts the
 * refresh on another object and polls it once a frame. ShowProgress derives the bar's width and
 * position from the two numbers that Awake measures. A text or bar left unbound is skipped while
 * the loading goes on.
 */
#include "addata/ad_test.h"

#include <fmt/format.h>

#include <algorithm>

#include "addata/ad_data_utility.h"
#include "engine/graphics.h"
#include "loader/binder.h"
#include "loader/component_registry.h"
#include "net/load_xml_utility.h"

namespace qm {

void AdTest::Bind(AdTest& self, Binder& b) {
  b.Ref("text", self.text);
  b.Ref("bar", self.bar);
}

std::string AdTest::Describe() const {
  return fmt::format("text=\"{}\"{}", text ? text->text : std::string(),
                     completed_ ? " completed" : "");
}

std::string AdTest::PercentText(float rate) {
  return fmt::format("{:.2f}%", rate);
}

void AdTest::Awake() {
  if (bar) {
    bar_width_ = bar->size.x;
    // Turns the centre into a left edge: centre 100 and width 40 give 80.
    bar_left_ = bar->owner().local_position.x - bar_width_ / 2;
  }
  ShowProgress(0);
}

void AdTest::ShowProgress(float progress) {
  if (!bar) return;
  const float p = std::clamp(progress, 0.0f, 1.0f);
  bar->size.x = bar_width_ * p;
  // The centre moves with the width so that the left edge stays put: at half progress, edge 80 and
  // width 20 give 90.
  bar->owner().local_position.x = bar_left_ + bar->size.x / 2;
  bar->visible = p > 0;
}

Seq AdTest::Start() {
  // 1. The settings document.
  if (text) text->text = kLoading;
  co_await LoadXmlUtility::Instance(engine()).ILoad();
  if (text) text->text = kLoaded;
  co_await NextFrame{};
  // 2. The refresh, shown every frame until it is done. It runs on the utility's own object,
  // which outlives this scene.
  AdDataUtility& data = AdDataUtility::Instance(engine());
  SequenceHandle refresh = data.owner().StartSequence(data.IDataDeserialize(kAfterTime));
  while (refresh.Running()) {
    if (text) text->text = PercentText(data.ProgressRate());
    ShowProgress(data.Progress());
    co_await NextFrame{};
  }
  // The loop can end after a step it has not drawn.
  ShowProgress(data.Progress());
  // 3. The end.
  if (text) text->text = kCompleted;
  completed_ = true;
}

void RegisterAdTest(ComponentRegistry& r) {
  r.Register<AdTest>(std::string(AdTest::kTypeName));
}

}  // namespace qm
