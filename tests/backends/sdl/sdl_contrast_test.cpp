// Readable words: every label of the toolbar, the message window, the menu, the joint and clear
// panels and the hint window, in both languages, against what is drawn behind it. Stage 1 is built
// from the shipped content and each panel is shown; the frame is drawn off screen once with the
// label and once without it, so the pixels that change are the label's glyphs and the frame
// without it is their background (each frame is drawn until every sprite is rendered at its own
// size, and the pixels that change must lie around the label's box). The contrast ratio (WCAG
// relative luminance) of the label's colour against that background must be at least 4.5:1 for
// nearly all of its glyph pixels.
// Needs no display (SDL's software renderer on a surface).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "backends/sdl/offscreen.h"
#include "core/game_manager.h"
#include "engine/graphics.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// sRGB channel (0..1) to linear light.
double Linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(double r, double g, double b) {
  return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}
double Contrast(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}
double LuminanceOf(uint32_t argb) {
  return Luminance(((argb >> 16) & 255) / 255.0, ((argb >> 8) & 255) / 255.0, (argb & 255) / 255.0);
}

TEST(Contrast, TheWcagRatioOfKnownPairs) {
  EXPECT_NEAR(Contrast(Luminance(1, 1, 1), Luminance(0, 0, 0)), 21.0, 1e-9);
  EXPECT_NEAR(Contrast(Luminance(1, 1, 1), Luminance(1, 1, 1)), 1.0, 1e-9);
  // #767676 on white is the usual smallest grey that passes 4.5:1.
  const double g = 0x76 / 255.0;
  EXPECT_NEAR(Contrast(Luminance(1, 1, 1), Luminance(g, g, g)), 4.54, 0.01);
}

// One shown panel: what to switch on before the frame is drawn, and where its labels are.
struct PanelState {
  std::string what;
  std::vector<const char*> roots;  // labels under these objects are checked
  std::function<void(Engine&)> show;
  std::function<void(Engine&)> hide;
};

Object* Under(Engine& e, const char* root, const char* name) {
  Object* r = e.Find(root);
  return r ? r->Find(name) : nullptr;
}
void Activate(Engine& e, const char* root, std::initializer_list<const char*> names, bool on) {
  for (const char* n : names)
    if (Object* o = Under(e, root, n)) o->SetActive(on);
}
void SetAlpha(Engine& e, const char* root, const char* name, float a) {
  if (Object* o = Under(e, root, name))
    if (auto* s = o->Get<Sprite>()) s->color.a = a;
}

void CollectLabels(Object& o, std::vector<Label*>& out) {
  if (!o.ActiveInHierarchy()) return;
  if (auto* l = o.Get<Label>(); l && l->visible && !l->PlainText().empty()) out.push_back(l);
  for (const auto& c : o.children()) CollectLabels(*c, out);
}
void CollectAllLabels(Object& o, const std::string& path, std::set<std::string>& out) {
  if (auto* l = o.Get<Label>(); l && !l->text.empty()) out.insert(path + "/" + o.name());
  for (const auto& c : o.children()) CollectAllLabels(*c, path + "/" + o.name(), out);
}
std::string PathOf(const Object& o) {
  std::string p = o.name();
  for (const Object* a = o.parent(); a; a = a->parent()) p = a->name() + "/" + p;
  return p;
}

class PanelContrast : public ::testing::TestWithParam<const char*> {};

TEST_P(PanelContrast, EveryPanelLabelStandsOutFromWhatIsBehindIt) {
  const fs::path save = fs::temp_directory_path() / ("qm_contrast_" + std::string(GetParam()));
  fs::remove_all(save);
  AppOptions o;
  o.headless = true;
  o.scene = "Stage01";
  o.lang = GetParam();
  o.content_dir = QM_CONTENT_DIR;
  o.save_dir = save;
  std::ostringstream out, err;
  App app(o, out, err);
  ASSERT_TRUE(app.Init()) << err.str();
  ASSERT_TRUE(app.StartScene()) << err.str();
  app.Step(60 * 10);  // the intro's first line is typed, the toolbar is in
  Engine& e = app.engine();
  ASSERT_NE(GameManager::Current(), nullptr);

  std::string error;
  std::vector<PictureProblem> problems;
  auto shooter = OffscreenRenderer::Create(QM_CONTENT_DIR, 1.f, &error, &problems);
  ASSERT_TRUE(shooter) << error;
  SdlRenderer& r = shooter->renderer();
  // A frame as it stays: a sprite that has just appeared at a size its picture has no texture of
  // is stretched from another size for a few draws before it is rendered at its own, so the frame
  // is drawn again until nothing is stretched (else the label's frame and the one without it
  // would differ all over such a sprite, not only in the glyphs).
  auto frame = [&](std::vector<uint32_t>* px) {
    int draws = 0;
    do {
      r.Draw(e.BuildDrawList());
    } while (r.stats.pictures_stretched > 0 && ++draws < 10);
    ASSERT_EQ(r.stats.pictures_stretched, 0u)
        << "pictures still stretched after " << draws << " draws";
    int w = 0, h = 0;
    ASSERT_TRUE(r.ReadPixels(px, &w, &h));
  };

  const char* hint_text = std::string(GetParam()) == "ja" ? "カフェのポスターをよく見てみよう。"
                                                          : "Have a close look at the poster.";
  std::vector<PanelState> states = {
      {"the toolbar and the message window",
       {"TopBar", "BottomBar"},
       [](Engine&) {},
       [](Engine&) {}},
      {"the message window in the style of scripted scenes",
       {"BottomBar"},
       [](Engine&) { GameManager::Current()->ChangeWindowMode(1); },
       [](Engine&) { GameManager::Current()->ChangeWindowMode(0); }},
      {"the menu",
       {"MenuPanel"},
       [](Engine& en) { en.Find("MenuPanel")->SetActive(true); },
       [](Engine& en) { en.Find("MenuPanel")->SetActive(false); }},
      {"the joint panel",
       {"JointPanel"},
       [](Engine& en) { en.Find("JointPanel")->SetActive(true); },
       [](Engine& en) { en.Find("JointPanel")->SetActive(false); }},
      {"the clear screen with its prompt",
       {"ClearPanel"},
       [](Engine& en) {
         en.Find("ClearPanel")->SetActive(true);
         SetAlpha(en, "ClearPanel", "ClearBack", 0.75f);
         SetAlpha(en, "ClearPanel", "BtnClear", 1);
         Activate(en, "ClearPanel", {"BtnClear", "ClearPrompt"}, true);
       },
       [](Engine& en) { en.Find("ClearPanel")->SetActive(false); }},
      {"a hint's text",
       {"HintWindow"},
       [hint_text](Engine& en) {
         en.Find("HintWindow")->SetActive(true);
         Activate(en, "HintWindow", {"HintView0", "HintTabMark0"}, true);
         Under(en, "HintWindow", "HintLabel0")->Get<Label>()->text = hint_text;
       },
       [](Engine& en) {
         Activate(en, "HintWindow", {"HintView0", "HintTabMark0"}, false);
         en.Find("HintWindow")->SetActive(false);
       }},
      {"the other hints' texts, every tab shown (the later ones locked)",
       {"HintWindow"},
       [hint_text](Engine& en) {
         en.Find("HintWindow")->SetActive(true);
         Activate(en, "HintWindow", {"HintTab0", "HintTab1", "HintTab2", "HintView1"}, true);
         Activate(en, "HintWindow", {"HintTabMark0", "HintTabMark1", "HintTabMark2"}, false);
         Under(en, "HintWindow", "HintLabel1")->Get<Label>()->text = hint_text;
       },
       [](Engine& en) {
         Activate(en, "HintWindow", {"HintView1"}, false);
         en.Find("HintWindow")->SetActive(false);
       }},
      {"the answer",
       {"HintWindow"},
       [hint_text](Engine& en) {
         en.Find("HintWindow")->SetActive(true);
         Activate(en, "HintWindow", {"HintView2", "HintTabMark2"}, true);
         Under(en, "HintWindow", "HintLabel2")->Get<Label>()->text = hint_text;
       },
       [](Engine& en) {
         Activate(en, "HintWindow", {"HintView2", "HintTabMark2"}, false);
         en.Find("HintWindow")->SetActive(false);
       }},
      {"the offer of a video",
       {"HintWindow"},
       [](Engine& en) {
         en.Find("HintWindow")->SetActive(true);
         Activate(en, "HintWindow", {"HintOffer", "HintTabMark1"}, true);
       },
       [](Engine& en) {
         Activate(en, "HintWindow", {"HintOffer", "HintTabMark1"}, false);
         en.Find("HintWindow")->SetActive(false);
       }},
      {"the no-video notice over the offer",
       {"HintAdNG"},
       [](Engine& en) {
         en.Find("HintWindow")->SetActive(true);
         Activate(en, "HintWindow", {"HintOffer", "HintAdNG"}, true);
       },
       [](Engine& en) {
         Activate(en, "HintWindow", {"HintOffer", "HintAdNG"}, false);
         en.Find("HintWindow")->SetActive(false);
       }},
  };

  // Each action button (they share one place, one shows at a time) alone, in both window modes:
  // each mode has its own picture and word colour (UIManager.event_tap, event_tap_text).
  static const char* const kModes[] = {"the normal", "the scripted scenes'"};
  static const char* const kButtons[] = {"BtnTap", "BtnBack", "BtnClose"};
  auto shown = std::make_shared<std::vector<bool>>();
  for (int mode : {0, 1})
    for (const char* button : kButtons)
      states.push_back({std::string(button) + " in " + kModes[mode] + " style",
                        {button},
                        [mode, button, shown](Engine& en) {
                          GameManager::Current()->ChangeWindowMode(mode);
                          shown->clear();
                          for (const char* b : kButtons) {
                            Object* o = en.Find(b);
                            shown->push_back(o && o->active_self());
                            if (o) o->SetActive(std::string(b) == button);
                          }
                        },
                        [shown](Engine& en) {
                          for (size_t i = 0; i < std::size(kButtons); ++i)
                            if (Object* o = en.Find(kButtons[i])) o->SetActive((*shown)[i]);
                          GameManager::Current()->ChangeWindowMode(0);
                        }});

  std::set<std::string> checked;
  for (const PanelState& st : states) {
    st.show(e);
    std::vector<Label*> labels;
    for (const char* root : st.roots) {
      Object* ro = e.Find(root);
      ASSERT_NE(ro, nullptr) << root;
      CollectLabels(*ro, labels);
    }
    EXPECT_FALSE(labels.empty()) << st.what << ": no label shown";
    std::vector<uint32_t> with;
    frame(&with);
    for (Label* l : labels) {
      const std::vector<DrawItem> all = e.BuildDrawList();
      l->visible = false;
      std::vector<uint32_t> without;
      frame(&without);
      const std::vector<DrawItem> rest = e.BuildDrawList();
      l->visible = true;
      // The label's draw item: the first place where the two lists part.
      size_t k = 0;
      while (k < rest.size() && rest[k].name.data() == all[k].name.data() &&
             rest[k].kind == all[k].kind)
        ++k;
      ASSERT_LT(k, all.size());
      const Color c = all[k].color;
      const std::string name = PathOf(l->owner());
      // The label's own colour as seen: its alpha blends it into the background.
      // The glyphs stay within the label's box, give or take a line (in target pixels).
      const float scale = r.render_scale(), pad = all[k].font_size * scale;
      const float left = (all[k].center.x - all[k].size.x / 2) * scale - pad,
                  right = (all[k].center.x + all[k].size.x / 2) * scale + pad,
                  top = (all[k].center.y - all[k].size.y / 2) * scale - pad,
                  bottom = (all[k].center.y + all[k].size.y / 2) * scale + pad;
      size_t outside = 0;
      std::vector<double> ratios;
      for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] == without[i]) continue;
        const float x = float(i % size_t(r.target_width())),
                    y = float(i / size_t(r.target_width()));
        if (x < left || x > right || y < top || y > bottom) ++outside;
        const uint32_t bg = without[i];
        const double br = ((bg >> 16) & 255) / 255.0, bgc = ((bg >> 8) & 255) / 255.0,
                     bb = (bg & 255) / 255.0;
        const double a = c.a;
        const double lt =
            Luminance(c.r * a + br * (1 - a), c.g * a + bgc * (1 - a), c.b * a + bb * (1 - a));
        ratios.push_back(Contrast(lt, LuminanceOf(bg)));
      }
      EXPECT_EQ(outside, 0u) << st.what << ": " << name << ": " << outside
                             << " pixels away from the label change with it";
      ASSERT_GT(ratios.size(), 20u) << st.what << ": " << name << " draws nothing";
      std::sort(ratios.begin(), ratios.end());
      const double fifth = ratios[ratios.size() / 20];
      EXPECT_GE(fifth, 4.5) << st.what << ": \"" << l->PlainText() << "\" (" << name
                            << ") has a contrast of " << fifth << ":1 on its worst twentieth of "
                            << ratios.size() << " glyph pixels";
      checked.insert(name);
    }
    st.hide(e);
  }
  // Every label of the panels with a text was looked at.
  std::set<std::string> all;
  for (const char* root :
       {"MenuPanel", "JointPanel", "ClearPanel", "HintWindow", "TopBar", "ActionButtons"}) {
    Object* ro = e.Find(root);
    ASSERT_NE(ro, nullptr);
    const std::string parent = ro->parent() ? PathOf(*ro->parent()) : "";
    CollectAllLabels(*ro, parent, all);
  }
  for (const std::string& n : all)
    EXPECT_TRUE(checked.count(n)) << n << " was never shown in a checked state";
  fs::remove_all(save);
}

INSTANTIATE_TEST_SUITE_P(Languages, PanelContrast, ::testing::Values("en", "ja"));

}  // namespace
}  // namespace qm
