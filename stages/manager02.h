// Stage 2: the drinks machine at the crossing, its change playing the two capsule machines until
// the lucky capsule comes out, the lucky capsule's box and its colour lock, the paper burnt over
// the pink candle into a map, and that map laid over the square's town map. The pickups, the
// remarks, the box's toggle and lock and the map's window are rows and data of Stage02.yaml; this
// controller keeps the machines' timed sequences, the capsule counts and the map's laying out.
// docs/stages/stage02.md has the design and the layout.
#pragma once

#include <array>
#include <vector>

#include "engine/sequence.h"
#include "kit/stage_script.h"

namespace qm {

class SpriteController;
class Tween;

class Manager02 : public StageScript {
 public:
  static constexpr std::string_view kTypeName = "Manager02";

  // --- scene data ---
  Object* st02_bender_top = nullptr;           // the drinks machine's top light (location 2)
  Object* st02_bender_sign = nullptr;          // "choose a drink", shown while money is in it
  Object* st02_bender_handle = nullptr;        // the change handle (sprite, tap area)
  std::vector<Object*> st02_bender_lamp;       // lit on money in; lit on a button pressed
  Object* st02_drink = nullptr;                // the drink in the machine's tray
  std::vector<Object*> st02_gacha_coin;        // per capsule machine: the coin going in
  std::vector<Object*> st02_gacha_handle;      // per capsule machine: the handle turned
  std::vector<Object*> st02_gacha_capsule_01;  // per capsule machine: an ordinary capsule
  std::vector<Object*> st02_gacha_capsule_02;  // per capsule machine: the lucky capsule
  SpriteController* st02_prize = nullptr;      // an ordinary capsule's prize, frames 0 to 5
  Tween* st02_paper = nullptr;                 // the paper scorching ...
  Tween* st02_paper_02 = nullptr;              // ... and the map showing through
  Object* st02_map = nullptr;                  // the burnt paper laid over the town map (drag)
  std::vector<Object*> st02_coins;             // the change, one object per coin
  Object* st02_coin = nullptr;                 // the coins in the machine's return tray

  // --- state ---
  int first_bender = 0;                  // 1 once the machine's first remark was shown
  std::array<int, 2> gacha_prize{0, 0};  // plays per capsule machine
  int use_paper = 0;                     // 1 while the burnt paper lies on the town map

  Manager02();
  static void Bind(Manager02& self, Binder& b);
  std::string_view TypeName() const override { return kTypeName; }

  // --- hooks ---
  // The machine's plate hidden until the drink has come out; the cafe's sign without its paint.
  void Awake() override;
  Seq Start() override;
  void LocationEvent(int screen_num) override;
  // The base, then: the burnt paper back and the map hidden once the close-ups are left.
  void BackBtnAction() override;

  // --- the drinks machine ---
  // The first look at the machine says a line; later looks add nothing.
  void FirstBender();
  void UseMoney();
  Seq BenderMoney();
  Seq BenderButton();
  Seq BenderReturn();
  Seq BenderOn();
  void GetCoin();

  // --- the capsule machines ---
  void UseCoin01() { UseCoin(0); }
  void UseCoin02() { UseCoin(1); }
  Seq GachaGacha(int num);
  void GetCapsule();
  // A prize 0..5 out of an ordinary capsule; `pick` is the whole number chosen.
  void RandomPrize();
  void ShowPrize(int pick);

  // --- the paper and the map ---
  Seq FirePaper();
  // The burnt paper out of the warmed one, with its map showing.
  void GetPaper2();
  void UsePaper2();
  Seq ClearEvent();
  // The clear chain's "Joint" sequence: the stage pattern's, unchanged.
  Seq ClearEvent2() { return JointSequence(); }

 protected:
  Seq JointStep() override { return ClearEvent2(); }
  void OnTag(const std::string& tag) override;

 private:
  void UseCoin(int num);

  const LineRef& first_look_ = UseLine("Stage.first_look");
  const LineRef& machine_empty_ = UseLine("Stage.no_money");
  const LineRef& money_in_ = UseLine("Stage.money_in");
  const LineRef& pressed_ = UseLine("Stage.pressed");
  const LineRef& ordinary_ = UseLine("Stage.ordinary");
  const LineRef& prize_ = UseLine("Stage.prize");
  const LineRef& lit_ = UseLine("Stage.lit");
  const LineRef& after_drink_ = UseLine("Event_01.drink");
  const LineRef& got_capsule_ = UseLine("Item.capsule");
  const LineRef& got_burnt_ = UseLine("Item.burnt");
  const LineRef& no_burnt_ = UseLine("Common_02.town_map");
  const std::string& money_ = UseItem("item_money_01");
  const std::string& coin_ = UseItem("item_coin_01");
  const std::string& capsule_ = UseItem("item_capsule_01");
  const std::string& paper_ = UseItem("item_paper_01");
  const std::string& burnt_ = UseItem("item_paper_02");
  const std::string& menu_ = UseCloseup("Sc02_Menu");
  const std::string& under_ = UseCloseup("St02_Bender_Under");
  const std::string& drink_up_ = UseCloseup("St02_Drink");
  const std::string& capsule_up_ = UseCloseup("St02_Capsule");
  const std::string& prize_up_ = UseCloseup("St02_Prize");
  const std::string& text_up_ = UseCloseup("TextUp");
  const std::string& s_money_ = UseSound("bender_01");
  const std::string& s_ready_ = UseSound("bender_02");
  const std::string& s_button_ = UseSound("bender_03");
  const std::string& s_return_ = UseSound("bender_04");
  const std::string& s_drink_ = UseSound("drink_01");
  const std::string& s_coin_ = UseSound("gacha_01");
  const std::string& s_turn_ = UseSound("gacha_02");
  const std::string& s_open_ = UseSound("open_05");
  const std::string& s_paper_ = UseSound("paper_01");
};

class ComponentRegistry;
void RegisterStage02(ComponentRegistry& r);

}  // namespace qm
