// The runtime's own components as scene files write them: their fields and the methods event
// lists may call on them.
#include <fmt/format.h>

#include <charconv>

#include "engine/graphics.h"
#include "engine/grid_layout.h"
#include "engine/image_view.h"
#include "engine/scroll_view.h"
#include "engine/sprite_switcher.h"
#include "engine/tap_area.h"
#include "engine/text_field.h"
#include "engine/toggle.h"
#include "engine/toggle_group.h"
#include "engine/tween.h"
#include "engine/video_player.h"
#include "loader/binder.h"
#include "loader/content_library.h"

namespace qm {

namespace {

// A field missing from the scene file leaves the member as the component was constructed, which
// holds for the plain fields of the structs below as well.
struct SpriteFields {
  static void Bind(Sprite& s, Binder& b) {
    b.Field("name", s.sprite_name);
    b.Field("color", s.color);
    b.Field("order", s.order);
    b.Field("size", s.size);
    b.Field("visible", s.visible);
    // Only the name of the material can be set from a scene file.
    b.Field("material", s.material.name);
  }
};

struct PanelFields {
  static void Bind(UIPanel& p, Binder& b) { b.Field("depth", p.depth); }
};

struct LabelFields {
  static void Bind(Label& l, Binder& b) {
    b.Field("text", l.text);
    b.Field("color", l.color);
    // Stores the position in the list, so "center" gives 1. Reordering the names changes what
    // existing scenes mean.
    b.EnumIndex("align", l.alignment, {"left", "center", "right"});
    b.Field("font_size", l.font_size);
    b.Field("size", l.size);
    b.Field("order", l.order);
    b.Field("visible", l.visible);
  }
};

struct VideoFields {
  static void Bind(VideoPlayer& v, Binder& b) {
    b.Field("clip", v.clip);
    b.Field("size", v.size);
    b.Field("order", v.order);
    b.Field("color", v.color);
    // Runs after the whole scene is built, when the binder is gone, so the line is copied now. The
    // component is captured by reference, as the check has to see its final values. Without a
    // catalog only the empty name can be reported.
    b.Verify([&v, line = b.Line()](SceneCheck& check) {
      if (v.clip.empty())
        check.Report(line, "VideoPlayer: no clip named (clip: NAME, a file video/NAME.webm)");
      else if (!check.Known(NameKind::Video, v.clip))
        check.Report(line, fmt::format("VideoPlayer: no video clip \"{}\" (video/{}{})", v.clip,
                                       v.clip, VideoPlayer::kExtension));
    });
  }
};

struct ImageViewFields {
  static void Bind(ImageView& v, Binder& b) {
    b.Field("size", v.size);
    b.Field("order", v.order);
    b.Field("color", v.color);
  }
};

struct Tap2DFields {
  static void Bind(TapArea2D& t, Binder& b) {
    b.Field("size", t.size);
    b.Field("offset", t.offset);
    b.Field("depth", t.depth);
    b.Field("enabled", t.enabled);
  }
};

struct Tap3DFields {
  static void Bind(TapArea3D& t, Binder& b) {
    b.Field("size", t.size);
    b.Field("offset", t.offset);
    b.Field("enabled", t.enabled);
  }
};

struct ButtonFields {
  static void Bind(Button& t, Binder& b) { b.Events("on_click", t.on_click); }
};

struct ToggleFields {
  static void Bind(Toggle& t, Binder& b) {
    b.Field("is_on", t.is_on);
    b.Ref("checkmark", t.checkmark);
    // Refs are filled in a later pass, so the group may stand anywhere in the scene file, even
    // after this toggle.
    b.Ref("group", t.group);
    b.Events("on_changed", t.on_changed);
  }
};

struct ToggleGroupFields {
  static void Bind(ToggleGroup& g, Binder& b) { b.Field("allow_switch_off", g.allow_switch_off); }
};

struct TextFieldFields {
  static void Bind(TextField& f, Binder& b) {
    b.Ref("label", f.label);
    b.Ref("placeholder", f.placeholder);
    b.Field("max_length", f.max_length);
    b.Events("on_changed", f.on_changed);
    // Checks the final value, so a default below 1 would be reported as well as a written one.
    b.Verify([&f, line = b.Line()](SceneCheck& check) {
      if (f.max_length < 1)
        check.Report(line,
                     fmt::format("TextField: max_length must be at least 1, not {}", f.max_length));
    });
  }
};

struct ScrollViewFields {
  static void Bind(ScrollView& s, Binder& b) {
    b.Field("size", s.size);
    b.Ref("content", s.content);
    b.Field("content_height", s.content_height);
  }
};

struct ContactFields {
  static void Bind(ContactArea& c, Binder& b) {
    b.Field("size", c.size);
    b.Field("solid", c.solid);
    b.Field("enabled", c.enabled);
  }
};

struct GridFields {
  static void Bind(GridLayout& g, Binder& b) {
    b.Field("size", g.size);
    b.Field("cell_height", g.cell_height);
    b.Field("cell_width", g.cell_width);
    b.Field("columns", g.columns);
    b.Field("enabled", g.enabled);
    b.Field("skip_hidden", g.skip_hidden);
  }
};

// The names given to Enum in TweenFields::Bind stand in this same order; extend both together.
enum class TweenPlay { None, Forward, Reverse };

struct TweenFields {
  // The kind is a constructor argument, so it has to be read before the tween exists. BuildObject
  // passes the same binder to Bind afterwards, which is why "kind" counts as a used field there
  // and is not reported as unknown.
  static std::unique_ptr<Component> Create(Binder& b) {
    TweenKind kind = TweenKind::Alpha;
    b.Enum("kind", kind, {"alpha", "color", "position", "rotation", "scale"});
    return std::make_unique<Tween>(kind);
  }
  // The kind decides how "from" and "to" are read: one number for alpha, a colour for color and a
  // vector for the rest. Both are read into locals first and then handed to SetFrom and SetTo.
  static void Bind(Tween& t, Binder& b) {
    switch (t.kind()) {
      case TweenKind::Alpha: {
        // Starting from the tween's present values means that leaving out one end keeps what the
        // constructor set.
        float from = t.from[0], to = t.to[0];
        b.Field("from", from);
        b.Field("to", to);
        t.SetFrom(from);
        t.SetTo(to);
        break;
      }
      case TweenKind::Color: {
        Color from, to;
        b.Field("from", from);
        b.Field("to", to);
        t.SetFrom(from);
        t.SetTo(to);
        break;
      }
      default: {
        // An end that is left out becomes the neutral value: 1 on each axis for a scale, 0 for a
        // position or rotation. A scale tween with only "to: [2, 2]" therefore runs from {1, 1, 1}
        // to {2, 2, 1}, because the missing z keeps its default.
        const float d = t.kind() == TweenKind::Scale ? 1.f : 0.f;
        Vec3 from{d, d, d}, to{d, d, d};
        b.Field("from", from);
        b.Field("to", to);
        t.SetFrom(from);
        t.SetTo(to);
        break;
      }
    }
    b.Field("duration", t.duration);
    b.Events("on_finished", t.on_finished);
    TweenPlay play = TweenPlay::None;
    b.Enum("play", play, {"none", "forward", "reverse"});
    // Starting is left to the ready pass, when on_finished has its calls and the build is known to
    // have no problems. "reverse" ends up as PlayFromStart(false).
    if (play != TweenPlay::None)
      b.OnReady([&t, play] { t.PlayFromStart(play == TweenPlay::Forward); });
  }
};

// One template serves both switcher classes, which must therefore both have sprites and
// target_sprite.
template <class S>
struct SwitcherFields {
  static void Bind(S& s, Binder& b) {
    b.Field("sprites", s.sprites);
    b.Ref("target", s.target_sprite);
  }
};

// Argument checks return an empty string to accept and otherwise the reason, which ParseCall puts
// into its report. Only the exact spellings pass, so "True" is refused. The setters can then treat
// whatever is not "true" as false.
std::string BoolArg(const std::string& a) {
  return a == "true" || a == "false" ? "" : "expected true or false";
}
// A call written without an argument, or with a null one, arrives here as an empty string.
std::string NoArg(const std::string& a) {
  return a.empty() ? "" : "takes no argument";
}
// The whole text has to be used up: "12" and "-1" pass, while "12px" stops after two characters
// and is refused. "+3" and a number too big for an int fail in from_chars itself.
std::string IntArg(const std::string& a) {
  int v = 0;
  auto [p, ec] = std::from_chars(a.data(), a.data() + a.size(), v);
  return ec == std::errc() && p == a.data() + a.size() && !a.empty() ? "" : "expected an integer";
}

template <class S>
void RegisterSwitcher(ComponentRegistry& r, const std::string& name) {
  r.Register<S>(name, &SwitcherFields<S>::Bind);
  r.Method<S>(name, "Change", [](S& s, const std::string& a) { s.Change(a); });
  // IntArg has already accepted the text when the scene was read, so std::stoi finds a number that
  // fits and does not throw here.
  r.Method<S>(
      name, "ChangeNum", [](S& s, const std::string& a) { s.ChangeNum(std::stoi(a)); }, IntArg);
}

}  // namespace

// Each name must equal what the component returns from TypeName. BuildObject reports a difference,
// and event calls find components by that name.
void RegisterEngineComponents(ComponentRegistry& r) {
  r.Register<Sprite>("Sprite", &SpriteFields::Bind);
  r.Register<UIPanel>("UIPanel", &PanelFields::Bind);
  // Registered without an argument check, so ParseCall accepts any text.
  r.Method<Sprite>("Sprite", "SetSprite",
                   [](Sprite& s, const std::string& a) { s.sprite_name = a; });
  r.Method<Sprite>(
      "Sprite", "SetVisible", [](Sprite& s, const std::string& a) { s.visible = a == "true"; },
      BoolArg);

  r.Register<Label>("Label", &LabelFields::Bind);
  r.Method<Label>("Label", "SetText", [](Label& l, const std::string& a) { l.text = a; });
  r.Method<Label>(
      "Label", "SetVisible", [](Label& l, const std::string& a) { l.visible = a == "true"; },
      BoolArg);

  r.Register<Toggle>("Toggle", &ToggleFields::Bind);
  // The is_on field writes the member directly, while this call goes through Toggle::Set.
  r.Method<Toggle>(
      "Toggle", "Set", [](Toggle& t, const std::string& a) { t.Set(a == "true"); }, BoolArg);
  r.Register<ToggleGroup>("ToggleGroup", &ToggleGroupFields::Bind);
  r.Register<TextField>("TextField", &TextFieldFields::Bind);
  r.Method<TextField>("TextField", "SetText",
                      [](TextField& f, const std::string& a) { f.SetText(a); });
  r.Method<TextField>(
      "TextField", "Focus", [](TextField& f, const std::string&) { f.Focus(); }, NoArg);
  r.Register<ScrollView>("ScrollView", &ScrollViewFields::Bind);

  r.Register<VideoPlayer>("VideoPlayer", &VideoFields::Bind);
  r.Method<VideoPlayer>(
      "VideoPlayer", "Play", [](VideoPlayer& v, const std::string&) { v.Play(); }, NoArg);
  r.Method<VideoPlayer>(
      "VideoPlayer", "Pause", [](VideoPlayer& v, const std::string&) { v.Pause(); }, NoArg);
  r.Method<VideoPlayer>(
      "VideoPlayer", "Stop", [](VideoPlayer& v, const std::string&) { v.Stop(); }, NoArg);

  r.Register<ImageView>("ImageView", &ImageViewFields::Bind);
  r.Method<ImageView>(
      "ImageView", "Clear", [](ImageView& v, const std::string&) { v.Clear(); }, NoArg);

  r.Register<TapArea2D>("TapArea2D", &Tap2DFields::Bind);
  r.Method<TapArea2D>(
      "TapArea2D", "SetEnabled",
      [](TapArea2D& t, const std::string& a) { t.enabled = a == "true"; }, BoolArg);

  r.Register<TapArea3D>("TapArea3D", &Tap3DFields::Bind);
  r.Method<TapArea3D>(
      "TapArea3D", "SetEnabled",
      [](TapArea3D& t, const std::string& a) { t.enabled = a == "true"; }, BoolArg);

  r.Register<Button>("Button", &ButtonFields::Bind);

  r.Register<ContactArea>("ContactArea", &ContactFields::Bind);
  r.Method<ContactArea>(
      "ContactArea", "SetEnabled",
      [](ContactArea& t, const std::string& a) { t.enabled = a == "true"; }, BoolArg);

  // BuildObject prefers create_from over the plain factory, which gives Tween the chance to read
  // its kind first.
  r.Register<Tween>("Tween", &TweenFields::Bind).create_from = &TweenFields::Create;
  r.Method<Tween>(
      "Tween", "PlayForward", [](Tween& t, const std::string&) { t.PlayForward(); }, NoArg);
  r.Method<Tween>(
      "Tween", "PlayReverse", [](Tween& t, const std::string&) { t.PlayReverse(); }, NoArg);
  // The lambda plays forward for anything but "reverse", so the check is what stops a misspelt
  // direction. An empty argument means forward.
  r.Method<Tween>(
      "Tween", "PlayFromStart",
      [](Tween& t, const std::string& a) { t.PlayFromStart(a != "reverse"); },
      [](const std::string& a) {
        return a.empty() || a == "forward" || a == "reverse" ? "" : "expected forward or reverse";
      });
  r.Method<Tween>(
      "Tween", "ResetToBeginning", [](Tween& t, const std::string&) { t.ResetToBeginning(); },
      NoArg);
  r.Method<Tween>(
      "Tween", "Stop", [](Tween& t, const std::string&) { t.Stop(); }, NoArg);

  r.Register<GridLayout>("GridLayout", &GridFields::Bind);
  r.Method<GridLayout>(
      "GridLayout", "SetEnabled",
      [](GridLayout& g, const std::string& a) { g.enabled = a == "true"; }, BoolArg);
  r.Method<GridLayout>(
      "GridLayout", "Reposition", [](GridLayout& g, const std::string&) { g.Reposition(); }, NoArg);

  // Scene records can ask for a switcher without naming its class; BuildObject then picks one of
  // these two names by the object's space, so both must stay registered.
  RegisterSwitcher<SpriteController>(r, "SpriteController");
  RegisterSwitcher<UI_SpriteController>(r, "UI_SpriteController");
}

}  // namespace qm
