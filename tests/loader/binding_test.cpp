// Field values, references and event lists as a built scene sees them.
#include <gmock/gmock.h>

#include "engine/sprite_switcher.h"
#include "engine/tap_area.h"
#include "loader_fixture.h"

namespace qm::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds small scenes from YAML and checks what arrives in the live objects: plain values,
// references, event lists and the short keys of engine components. A test hands its object list to
// BuildObjects, which writes scenes/S.yaml and builds it with a fresh library, collecting problems
// in `out`. Where the build should succeed, the test first asserts a non-null scene and prints the
// joined problems if there is none. SetUp supplies the texts that "@greet" and the event Hello
// refer to. Tests that play tweens or invoke calls first move the scene into the engine, then look
// their objects up again there.
class Binding : public LoaderFixture {
 protected:
  // The library reads its texts inside BuildFrom, so this file has to be on disk before a test
  // body builds anything. Writing it here gives each test the same string `greet` and event
  // `Hello`.
  void SetUp() override {
    content.Write("text/en/base.yaml",
                  "events:\n  Hello:\n    - {character: Sister, situation: Single_Left, text: "
                  "hi}\n    - End\nstrings:\n  greet: Hello there\n");
  }
  // Null means either that no object has this name or that the object carries no Probe.
  Probe* ProbeOf(Scene& s, std::string_view name = "A") {
    Object* o = s.Find(name);
    return o ? o->Get<Probe>() : nullptr;
  }
};

TEST_F(Binding, PlainValuesAreFilledAndUnwrittenOnesKeepDefaults) {
  Problems out;
  auto s = BuildObjects(
      "  - name: A\n    components:\n      - type: Probe\n        fields:\n"
      "          f: 2\n          b: true\n          s: \"@greet\"\n          v2: [3, 4]\n"
      "          v3: [1, 2]\n          c: \"#FF000080\"\n          ints: [1, 2, 3]\n"
      "          names: [x, \"@greet\", \"@@literal\"]\n          mode: done\n"
      "          text: Hello\n",
      out);
  ASSERT_NE(s, nullptr) << Join(out);
  Probe* p = ProbeOf(*s);
  ASSERT_NE(p, nullptr);
  // `i` is not in the YAML, so the initializer 7 in Probe must survive binding.
  EXPECT_EQ(p->i, 7);
  EXPECT_FLOAT_EQ(p->f, 2);
  EXPECT_TRUE(p->b);
  EXPECT_EQ(p->s, "Hello there");
  EXPECT_EQ(p->v2, (Vec2{3, 4}));
  // Two numbers fill x and y of a three-part vector and leave z at 0.
  EXPECT_EQ(p->v3, (Vec3{1, 2, 0}));
  EXPECT_FLOAT_EQ(p->c.r, 1);
  EXPECT_FLOAT_EQ(p->c.g, 0);
  // The last two hex digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502, hence the
  // tolerance instead of an exact match.
  EXPECT_NEAR(p->c.a, 128 / 255.f, 1e-4);
  EXPECT_THAT(p->ints, ElementsAre(1, 2, 3));
  // A leading "@" looks up a string, also inside a list. "@@" stands for a literal "@", so
  // "@@literal" becomes "@literal" with no lookup.
  EXPECT_THAT(p->names, ElementsAre("x", "Hello there", "@literal"));
  // `done` is the third word passed to Enum in Probe::Bind and Done is the third enumerator; the
  // two lists have to keep the same order.
  EXPECT_EQ(p->mode, Probe::Mode::Done);
  EXPECT_EQ(p->text.event_name, "Hello");
  // The bare `End` entry counts as a parameter of its own beside the Sister line, which makes two.
  ASSERT_EQ(p->text.parameters.size(), 2u);
  EXPECT_EQ(p->text.parameters[0].character, SelectCharacter::Sister);
}

// The quotes make the value a YAML string, and an int field does not convert strings. The build
// refuses the whole scene instead of leaving `i` at its default.
TEST_F(Binding, QuotedNumberIsNotAnInteger) {
  Problems out;
  auto s = BuildObjects("  - name: A\n    components: [{type: Probe, fields: {i: \"3\"}}]\n", out);
  EXPECT_EQ(s, nullptr);
  EXPECT_THAT(Join(out), HasSubstr("'i'"));
}

TEST_F(Binding, ObjectTransformSpaceAndActiveComeFromTheFile) {
  Problems out;
  auto s = BuildObjects(
      "  - name: W\n    position: [1, 2, 3]\n    rotation: 45\n    scale: 2\n    active: false\n"
      "  - name: UI\n    space: ui\n    children:\n      - name: Panel\n"
      "        children: [{name: Deep, scale: [1, 3]}]\n      - name: Back\n        space: world\n",
      out);
  ASSERT_NE(s, nullptr) << Join(out);
  Object* w = s->Find("W");
  EXPECT_EQ(w->local_position, (Vec3{1, 2, 3}));
  // A single number for rotation is the turn about z.
  EXPECT_EQ(w->local_rotation, (Vec3{0, 0, 45}));
  // A single number for scale applies to x, y and z alike.
  EXPECT_EQ(w->local_scale, (Vec3{2, 2, 2}));
  EXPECT_FALSE(w->active_self());
  EXPECT_EQ(w->space(), Space::World);
  // Deep writes no space of its own and takes UI from its grandparent through Panel. Back stands
  // under the same UI object, but its written `space: world` wins.
  EXPECT_EQ(s->Find("Deep")->space(), Space::UI);
  // A missing third number means 1 for a scale, where a position gets 0; otherwise [1, 3] would
  // flatten the object along z.
  EXPECT_EQ(s->Find("Deep")->local_scale, (Vec3{1, 3, 1}));
  EXPECT_EQ(s->Find("Back")->space(), Space::World);
  EXPECT_EQ(s->Find("Deep")->parent()->name(), "Panel");
}

TEST_F(Binding, CameraDefaultsAndOverrides) {
  Problems out;
  // The scene is written directly because BuildObjects has no place for keys beside `objects`.
  content.Write("scenes/C.yaml", "scene: C\ncamera: {position: [1, 2]}\nobjects: []\n");
  auto c = BuildFrom("C", out);
  ASSERT_NE(c, nullptr) << Join(out);
  // With two numbers the camera keeps its default z of -10, unlike an object's position, whose z
  // becomes 0.
  EXPECT_EQ(c->main_camera.position, (Vec3{1, 2, -10}));
  EXPECT_FLOAT_EQ(c->main_camera.ortho_size, 9.6f);
}

// Both boxes have a child called Lid, so the bare name would be ambiguous and the fields use paths
// such as Box2/Lid. Later and Tag check the two directions of file order: one stands before the
// Probe that names it, the other after.
TEST_F(Binding, ReferencesResolveByNamePathComponentAndList) {
  Problems out;
  auto s = BuildObjects(
      "  - name: Box1\n    children: [{name: Lid, sprite: {name: lid}}]\n"
      "  - name: Box2\n    children: [{name: Lid, tweens: [{kind: alpha}]}]\n"
      "  - name: Later\n    tweens: [{kind: scale, from: [1, 1, 1], to: [2, 2, 2]}]\n"
      "  - name: A\n    components:\n      - type: Probe\n        fields:\n"
      "          target: Later\n          targets: [Box2/Lid, Box1]\n"
      "          sprite: Box1/Lid\n          tweens: [Box2/Lid, Later]\n"
      "          settings:\n            - {obj: Box1, name: first}\n"
      "            - {obj: Box2, name: \"@greet\"}\n"
      "          group: {obj: Later, label: Tag}\n"
      "  - name: Tag\n    label: {text: x}\n",
      out);
  ASSERT_NE(s, nullptr) << Join(out);
  Probe* p = ProbeOf(*s);
  Object* box1 = s->Find("Box1");
  Object* box2 = s->Find("Box2");
  EXPECT_EQ(p->target, s->Find("Later"));  // written before it in the file is fine too
  // A list of references keeps the order in which it is written, not the order of the objects in
  // the file.
  EXPECT_THAT(p->targets, ElementsAre(box2->ChildNamed("Lid"), box1));
  // A component reference still names an object; the type of the field, here Sprite*, decides
  // which component is taken from it.
  EXPECT_EQ(p->sprite, box1->ChildNamed("Lid")->Get<Sprite>());
  EXPECT_THAT(p->tweens,
              ElementsAre(box2->ChildNamed("Lid")->Get<Tween>(), s->Find("Later")->Get<Tween>()));
  ASSERT_EQ(p->settings.size(), 2u);
  EXPECT_EQ(p->settings[0].obj, box1);
  // Fields inside a list record go through the same binding as top-level ones, so "@greet" is
  // looked up here too.
  EXPECT_EQ(p->settings[1].name, "Hello there");
  EXPECT_EQ(p->group.obj, s->Find("Later"));
  EXPECT_EQ(p->group.label, s->Find("Tag")->Get<Label>());
}

TEST_F(Binding, ComponentListNamesTheObjectThatLacksTheType) {
  Problems out;
  auto s = BuildObjects(
      "  - name: T\n    tweens: [{kind: alpha}]\n  - name: N\n"
      "  - name: A\n    components:\n      - type: Probe\n        fields:\n"
      "          tweens: [T, N]\n",
      out);
  EXPECT_EQ(s, nullptr);
  EXPECT_THAT(Join(out), HasSubstr("scenes/S.yaml:10: field 'tweens' of Probe on 'A': object 'N' "
                                   "has no Tween component"));
}

TEST_F(Binding, EventListCallsRunInOrderWithTheirFixedArguments) {
  Problems out;
  auto s = BuildObjects(
      "  - name: A\n    components: [{type: Probe}]\n"
      "  - name: B\n    components: [{type: Probe}]\n"
      "  - name: Door\n    active: false\n"
      "  - name: Fade\n    sprite: {color: \"#FFFFFF00\"}\n"
      "    tweens: [{kind: alpha, from: 0, to: 1, duration: 0.5}]\n"
      "  - name: Btn\n    tap2d: {}\n    button:\n      on_click:\n"
      "        - Probe.Hit: one\n"        // the scene's first Probe: A's
      "        - \"B:Probe.Count\": 3\n"  // that object's Probe
      "        - Door.SetActive: true\n"
      "        - \"Fade:Tween.PlayForward\"\n"
      "        - Probe.Hit: \"@greet\"\n",
      out);
  ASSERT_NE(s, nullptr) << Join(out);
  // The move leaves `s` empty and the engine owning the scene, so from here on objects are reached
  // through active_scene().
  engine.AdoptScene(std::move(s));
  Scene& sc = *engine.active_scene();
  Button* btn = sc.Find("Btn")->Get<Button>();
  // The checks below index up to calls()[4], so a wrong size has to end the test here.
  ASSERT_EQ(btn->on_click.calls().size(), 5u);
  EXPECT_EQ(btn->on_click.calls()[0].target, "Probe");
  EXPECT_EQ(btn->on_click.calls()[0].method, "Hit");
  EXPECT_EQ(btn->on_click.calls()[4].arg, "@greet");  // as written, for dumps
  EXPECT_TRUE(btn->on_click.Calls("Count"));

  btn->on_click.Invoke();
  // Calls 1 and 5 name just the type and reach A's Probe, the first in the scene; call 2 names B
  // and must leave no trace here. The "@greet" kept as written in the list arrives at the method
  // as its text.
  EXPECT_THAT(sc.Find("A")->Get<Probe>()->log, ElementsAre("Hit(one)", "Hit(Hello there)"));
  EXPECT_THAT(sc.Find("B")->Get<Probe>()->log, ElementsAre("Count(3)"));
  // Door starts with `active: false`, so only the third call can have turned it on.
  EXPECT_TRUE(sc.Find("Door")->active_self());
  Tween* fade = sc.Find("Fade")->Get<Tween>();
  EXPECT_TRUE(fade->playing());
  // 40 frames of 1/60 s make about 0.67 s, past the 0.5 s of the fade, so alpha must rest exactly
  // on its end value.
  for (int i = 0; i < 40; ++i) engine.Step(1.0 / 60);
  EXPECT_FLOAT_EQ(sc.Find("Fade")->Get<Sprite>()->color.a, 1);
}

TEST_F(Binding, TweenPlaysFromTheFileAndLandsOnItsEnd) {
  Problems out;
  auto s = BuildObjects(
      "  - name: Mover\n    tweens:\n      - {kind: position, from: [0, 0], to: [4, 2], "
      "duration: 1, play: forward}\n      - {kind: color, from: \"#000000\", to: \"#FFFFFF\"}\n",
      out);
  ASSERT_NE(s, nullptr) << Join(out);
  engine.AdoptScene(std::move(s));
  Object* m = engine.active_scene()->Find("Mover");
  // The casts below are valid only because the object holds two components, both of them tweens in
  // the order written. Get<Tween>() returns a single pointer and could not tell the two apart.
  ASSERT_EQ(m->components().size(), 2u);
  auto* pos = static_cast<Tween*>(m->components()[0].get());
  auto* col = static_cast<Tween*>(m->components()[1].get());
  EXPECT_EQ(pos->kind(), TweenKind::Position);
  EXPECT_EQ(col->kind(), TweenKind::Color);
  EXPECT_TRUE(pos->playing());
  // Without a `play` key a tween is built but stays idle.
  EXPECT_FALSE(col->playing());
  // 70 frames are about 1.17 s, longer than the duration of 1 s, so the position has stopped at
  // its end and not passed it.
  for (int i = 0; i < 70; ++i) engine.Step(1.0 / 60);
  EXPECT_EQ(m->local_position, (Vec3{4, 2, 0}));
}

TEST_F(Binding, EngineComponentsTakeTheirShortKeys) {
  Problems out;
  auto s = BuildObjects(
      "  - name: UI\n    space: ui\n    children:\n"
      "      - name: Pic\n        sprite: {name: pic_a, color: \"#102030\", order: 4, size: [50, "
      "60]}\n"
      "        sprites: [pic_a, pic_b]\n"
      "        label: {text: Hi, align: right, font_size: 30, size: [200, 40]}\n"
      "        tap2d: {size: [10, 20], depth: 3, enabled: false}\n"
      "  - name: Thing\n    sprite: {name: t}\n    sprites: {sprites: [t, u]}\n"
      "    tap3d: {size: [2, 3]}\n    contact: {size: [1, 2], solid: true}\n",
      out);
  ASSERT_NE(s, nullptr) << Join(out);
  Object* pic = s->Find("Pic");
  EXPECT_EQ(pic->Get<Sprite>()->sprite_name, "pic_a");
  EXPECT_EQ(pic->Get<Sprite>()->order, 4);
  EXPECT_EQ(pic->Get<Sprite>()->size, (Vec2{50, 60}));
  // `align: right` is stored as the number 2.
  EXPECT_EQ(pic->Get<Label>()->alignment, 2);
  EXPECT_EQ(pic->Get<TapArea2D>()->depth, 3);
  EXPECT_FALSE(pic->Get<TapArea2D>()->enabled);
  ASSERT_NE(pic->Get<UI_SpriteController>(), nullptr);  // a switcher on the UI plane
  // The plane decides the type of switcher that `sprites` creates, and a lookup for the world type
  // does not find the UI one.
  EXPECT_EQ(pic->Get<SpriteController>(), nullptr);
  Object* thing = s->Find("Thing");
  ASSERT_NE(thing->Get<SpriteController>(), nullptr);  // and one in the town
  EXPECT_EQ(thing->Get<TapArea3D>()->size, (Vec2{2, 3}));
  EXPECT_TRUE(thing->Get<ContactArea>()->solid);

  engine.AdoptScene(std::move(s));  // Awake binds the switcher to its sprite
  auto* sw = engine.active_scene()->Find("Thing")->Get<SpriteController>();
  // The index counts from 0: in [t, u] number 1 is "u".
  sw->ChangeNum(1);
  EXPECT_EQ(engine.active_scene()->Find("Thing")->Get<Sprite>()->sprite_name, "u");
}

// Two children called X are accepted because P does not set `unique_children` and nothing refers
// to X by name.
TEST_F(Binding, DuplicateNamesAreFineWhereNoOneAsksForUniqueness) {
  Problems out;
  auto s = BuildObjects("  - name: P\n    children: [{name: X}, {name: X}]\n", out);
  EXPECT_NE(s, nullptr) << Join(out);
}

}  // namespace
}  // namespace qm::test
