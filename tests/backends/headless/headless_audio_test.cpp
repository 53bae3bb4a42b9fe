// The recording audio service handing calls on to a real output, including one that arrives
// after the game has started (the windowed run opens its sound card beside the start-up).
#include <gtest/gtest.h>

#include "backends/headless/headless_audio.h"

namespace qm {
namespace {

TEST(HeadlessAudioOutput, LateOutputIsBroughtUpToDate) {
  HeadlessAudio game, card;
  game.SetCategoryVolume("BGM", 0.25f);
  game.PlayMusic("stage");
  game.Play("item_get");  // over by the time a late card opens: not replayed
  game.PauseAll();

  game.SetOutput(&card);
  EXPECT_EQ(card.music(), "stage");
  EXPECT_FLOAT_EQ(card.CategoryVolume("BGM"), 0.25f);
  EXPECT_TRUE(card.paused());
  EXPECT_EQ(card.played(), std::vector<std::string>{"music:stage"});

  // From now on every call goes through, and the card's answers count.
  game.ResumeAll();
  game.Play("button");
  EXPECT_FALSE(card.paused());
  EXPECT_TRUE(game.IsPlaying("button"));
  game.Stop("button");
  EXPECT_FALSE(card.IsPlaying("button"));
  game.StopMusic();
  EXPECT_EQ(card.music(), "");
}

TEST(HeadlessAudioOutput, OutputGivenBeforeAnythingPlaysGetsNoReplay) {
  HeadlessAudio game, card;
  game.SetOutput(&card);
  EXPECT_TRUE(card.played().empty());
  EXPECT_FALSE(card.paused());
  game.SetOutput(nullptr);
  game.PlayMusic("stage");
  EXPECT_EQ(card.music(), "");
}

}  // namespace
}  // namespace qm
