// The synthesiser: every shipped definition renders deterministically to a non-silent, unclipped
// buffer of its length; note names; malformed definitions are reported with file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "sound/synth.h"

namespace qm::synth {
namespace {

// Checks the way from definition text to samples: ParseFile or ParseText yields a ParsedFile of
// sounds and problems, Render turns one SoundDef into 16-bit samples, and Bank renders a whole
// parsed file. The first tests run over the shipped se and bgm files; the others feed in short
// texts written in place to pin down lengths, levels, limits and messages. Bad input should come
// back as a Problem with file and line while its neighbours still load, so tests look at problems
// as well as sounds. Parameterised tables hold the refused values, one test to an entry.
const std::filesystem::path kContent = QM_CONTENT_DIR;

std::vector<ParsedFile> ShippedFiles() {
  return {ParseFile(PackagePath(kContent, "se")), ParseFile(PackagePath(kContent, "bgm"))};
}

TEST(SynthShipped, FilesParseWithoutProblems) {
  for (const ParsedFile& f : ShippedFiles()) {
    // Each problem becomes a failure of its own, so one run lists them together instead of
    // stopping at the first.
    for (const Problem& p : f.problems) ADD_FAILURE() << p.ToString();
    EXPECT_FALSE(f.sounds.empty()) << f.package;
  }
}

TEST(SynthShipped, PackagesAreNamedForTheirFiles) {
  EXPECT_EQ(ParseFile(PackagePath(kContent, "se")).package, "se");
  EXPECT_EQ(ParseFile(PackagePath(kContent, "bgm")).package, "bgm");
}

TEST(SynthShipped, NamesAreUniqueAcrossBothPackages) {
  std::map<std::string, std::string> seen;
  for (const ParsedFile& f : ShippedFiles())
    for (const SoundDef& d : f.sounds) {
      // When the name is already there, emplace leaves the old entry and returns it, so the
      // message can name both packages. The parser itself refuses a name repeated within one file;
      // this covers the two files together.
      auto [it, fresh] = seen.emplace(d.name, f.package);
      EXPECT_TRUE(fresh) << d.name << " is in both " << it->second << " and " << f.package;
    }
}

TEST(SynthShipped, EveryDefinitionRendersAudibleUnclippedAndOfItsLength) {
  for (const ParsedFile& f : ShippedFiles())
    for (const SoundDef& d : f.sounds) {
      SCOPED_TRACE(f.package + "/" + d.name);
      const Pcm pcm = Render(d);
      const auto expected = static_cast<size_t>(std::llround(d.Length() * kSampleRate));
      EXPECT_EQ(pcm.samples.size(), expected);
      EXPECT_GT(pcm.Seconds(), 0.01);
      int peak = 0;
      double energy = 0;
      for (int16_t s : pcm.samples) {
        // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
        // Summed as double: the squares of two full-scale samples, 2^30 each, would already
        // overflow a 32-bit int.
        energy += static_cast<double>(s) * s;
      }
      // Dividing by 32768 puts the rms on a scale of 0 to 1, where the limit 0.005 is about 164
      // sample steps. The peak limits stay in raw sample units, so 32000 is about 98% of full
      // scale.
      const double rms = std::sqrt(energy / static_cast<double>(pcm.samples.size())) / 32768.0;
      EXPECT_GT(peak, 3000) << "too quiet";
      EXPECT_LT(peak, 32000) << "clips";
      EXPECT_GT(rms, 0.005) << "nearly silent";
    }
}

// Compares two renders sample by sample, so noise layers too must come out the same from the same
// definition.
TEST(SynthShipped, RenderingIsDeterministic) {
  for (const ParsedFile& f : ShippedFiles())
    for (const SoundDef& d : f.sounds) EXPECT_EQ(Render(d).samples, Render(d).samples) << d.name;
}

TEST(SynthShipped, MusicLoopsAndEffectsDoNot) {
  // Naming the data member sounds keeps the whole temporary ParsedFile alive for the loop. A
  // function returning a reference in its place would not do so before C++23.
  for (const SoundDef& d : ParseFile(PackagePath(kContent, "bgm")).sounds)
    EXPECT_TRUE(d.loop) << d.name;
  for (const SoundDef& d : ParseFile(PackagePath(kContent, "se")).sounds)
    EXPECT_FALSE(d.loop) << d.name;
}

TEST(SynthShipped, BankRendersOncePerProcess) {
  // Loaded before the clock starts and held to the end, so the later LoadBank call can be compared
  // with a bank that is still alive.
  auto se = LoadBank(PackagePath(kContent, "se"));
  auto bgm = LoadBank(PackagePath(kContent, "bgm"));
  const auto begin = std::chrono::steady_clock::now();
  // Built directly instead of through LoadBank, so parsing and rendering really happen inside the
  // measured time. The result is recorded and printed but not asserted, as it depends on the
  // machine.
  const Bank fresh_se(ParseFile(PackagePath(kContent, "se")));
  const Bank fresh_bgm(ParseFile(PackagePath(kContent, "bgm")));
  const double first =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(fresh_se.pcm()[0].samples, se->pcm()[0].samples);
  EXPECT_EQ(LoadBank(PackagePath(kContent, "se")).get(), se.get());
  EXPECT_EQ(se->pcm().size(), se->sounds().size());
  EXPECT_GE(se->IndexOf("item_get"), 0);
  // "stage" is music, so the effects bank answers -1 for it, the result for an unknown name.
  EXPECT_EQ(se->IndexOf("stage"), -1);
  EXPECT_GE(bgm->IndexOf("stage"), 0);
  RecordProperty("startup_ms", std::to_string(first));
  std::printf("both banks rendered in %.1f ms\n", first);
}

// An hz of 0 marks text that is not a note name.
struct NoteCase {
  const char* text;
  double hz;
};
class NoteNames : public ::testing::TestWithParam<NoteCase> {};
TEST_P(NoteNames, GiveFrequencies) {
  EXPECT_NEAR(NoteFrequency(GetParam().text), GetParam().hz, 0.01);
}
// Frequencies count semitones from A4: C#5 lies 4 above, 440 * 2^(4/12) = 554.37, and Bb3 lies 11
// below, 233.08. The refused names are an unknown letter, a missing octave, octave 9 and an octave
// of two digits.
INSTANTIATE_TEST_SUITE_P(Synth, NoteNames,
                         ::testing::Values(NoteCase{"A4", 440}, NoteCase{"A5", 880},
                                           NoteCase{"C4", 261.63}, NoteCase{"C#5", 554.37},
                                           NoteCase{"Bb3", 233.08}, NoteCase{"H4", 0},
                                           NoteCase{"A", 0}, NoteCase{"A9", 0},
                                           NoteCase{"A44", 0}));

TEST(Synth, NotesWithATempoCountBeats) {
  const ParsedFile f = ParseText(R"(package: t
sounds:
  tune:
    tempo: 120
    layers:
      - {wave: square, notes: "C5:1 -:1 E5:2"}
)",
                                 "t.yaml");
  // The message is built only on failure, when problems is not empty, so reading its first element
  // is valid here.
  ASSERT_TRUE(f.problems.empty()) << f.problems[0].ToString();
  ASSERT_EQ(f.sounds.size(), 1u);
  // One beat is 60 / 120 = 0.5 s, and the rest counts like a note: 1 + 1 + 2 beats make 2 s.
  EXPECT_DOUBLE_EQ(f.sounds[0].Length(), 2.0);        // 4 beats at 120 bpm
  EXPECT_EQ(f.sounds[0].layers[0].notes[1].freq, 0);  // the rest
}

TEST(Synth, RepeatsAndStartsExtendTheLength) {
  const ParsedFile f = ParseText(R"(package: t
sounds:
  knocks:
    tail: 0.5
    layers:
      - {wave: sine, freq: 200, length: 0.1, repeat: 3, every: 0.25}
      - {wave: noise, start: 0.2, length: 0.3}
)",
                                 "t.yaml");
  ASSERT_TRUE(f.problems.empty());
  // Copies start at 0, 0.25 and 0.5, so the last ends at 0.6. The tail is added once, after the
  // layer that ends last.
  EXPECT_DOUBLE_EQ(f.sounds[0].Length(), 0.6 + 0.5);  // max(0.5 + 0.1, 0.2 + 0.3) + tail
}

TEST(Synth, LoudMixesAreScaledBelowFullScale) {
  const ParsedFile f = ParseText(R"(package: t
sounds:
  loud:
    gain: 8
    layers:
      - {wave: square, freq: 100, length: 0.2}
      - {wave: square, freq: 150, length: 0.2}
)",
                                 "t.yaml");
  ASSERT_TRUE(f.problems.empty());
  const Pcm pcm = Render(f.sounds[0]);
  // Compared by absolute value, since the largest swing may be negative. The two bounds together
  // ask for a loud mix to be brought just under full scale, neither clipped nor turned down far.
  const int peak =
      std::abs(*std::max_element(pcm.samples.begin(), pcm.samples.end(),
                                 [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); }));
  EXPECT_LT(peak, 32000);
  EXPECT_GT(peak, 28000);
}

struct BadCase {
  // Becomes part of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  const char* text;
  int line;
  const char* says;
};
class MalformedDefinitions : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedDefinitions, AreReportedWithFileAndLine) {
  const BadCase& c = GetParam();
  const ParsedFile f = ParseText(c.text, "bad.yaml");
  ASSERT_FALSE(f.problems.empty());
  const std::string message = f.problems[0].ToString();
  EXPECT_EQ(f.problems[0].file, "bad.yaml");
  EXPECT_EQ(f.problems[0].line, c.line) << message;
  EXPECT_NE(message.find(c.says), std::string::npos) << message;
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // message begins with file and line.
  EXPECT_EQ(message.rfind(std::string("bad.yaml:") + std::to_string(c.line) + ":", 0), 0u)
      << message;
}

// Lines count from 1 and point at the offending value: with package on 1, sounds on 2, the name on
// 3 and layers on 4, a one-line layer is on 5. BadNote spreads its layer over two lines and so
// expects 6, and Duplicate expects the line of the second definition.
INSTANTIATE_TEST_SUITE_P(
    Synth, MalformedDefinitions,
    ::testing::Values(
        BadCase{
            "UnknownWave",
            "package: t\nsounds:\n  a:\n    layers:\n      - {wave: sinx, freq: 100, length: 1}\n",
            5, "unknown wave \"sinx\""},
        BadCase{"BadNote",
                "package: t\nsounds:\n  a:\n    layers:\n      - wave: sine\n        notes: \"C5:1 "
                "Q5:1\"\n",
                6, "\"Q5\" is not a note name"},
        BadCase{"NoteWithoutLength",
                "package: t\nsounds:\n  a:\n    layers:\n      - {wave: sine, notes: \"C5\"}\n", 5,
                "no length"},
        BadCase{"NoLayers", "package: t\nsounds:\n  a:\n    gain: 1\n", 4, "needs \"layers\""},
        BadCase{"UnknownKey",
                "package: t\nsounds:\n  a:\n    layers:\n      - {wave: sine, freq: 100, length: "
                "1, volum: 2}\n",
                5, "unknown key \"volum\""},
        BadCase{"ToneWithoutFreq",
                "package: t\nsounds:\n  a:\n    layers:\n      - {wave: sine, length: 1}\n", 5,
                "needs \"freq\""},
        BadCase{"BadEnvelope",
                "package: t\nsounds:\n  a:\n    layers:\n      - {wave: sine, freq: 100, length: "
                "1, env: [0.1, 0.1]}\n",
                5, "env is [attack"},
        BadCase{"BadFilter",
                "package: t\nsounds:\n  a:\n    layers:\n      - {wave: noise, length: 1, filter: "
                "{type: notch, cutoff: 100}}\n",
                5, "unknown filter type"},
        BadCase{"Duplicate",
                "package: t\nsounds:\n  a:\n    layers: [{wave: noise, length: 1}]\n  a:\n    "
                "layers: [{wave: noise, length: 1}]\n",
                5, "defined twice"},
        BadCase{"NotANumber",
                "package: t\nsounds:\n  a:\n    layers:\n      - {wave: sine, freq: 100, length: "
                "long}\n",
                5, "length must be a number"},
        BadCase{"YamlSyntax", "package: t\nsounds:\n  a: {layers: [\n", 4, ""},
        BadCase{"NoPackage", "sounds:\n  a:\n    layers: [{wave: noise, length: 1}]\n", 1,
                "missing \"package\""},
        // Checked before yaml-cpp, which would recurse once per level.
        BadCase{
            "DeepNesting",
            "package: t\nsounds:\n  a:\n    layers: [{wave: noise, length: 1, filter: "
            "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
            "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\n",
            4, "nesting deeper than 64"}),
    [](const auto& info) { return std::string(info.param.label); });

// Numbers no real sound needs: each is refused with the bank's file and line before anything is
// rendered (out of range, they crash the cycle computation, ask for gigabytes or never finish).
struct HostileCase {
  const char* label;
  const char* layer;  // the one layer of sound "a", on line 5
  const char* says;
};
class HostileNumbers : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileNumbers, AreRefusedWithFileAndLine) {
  const HostileCase& c = GetParam();
  const std::string text =
      std::string("package: t\nsounds:\n  a:\n    layers:\n      - ") + c.layer + "\n";
  const ParsedFile f = ParseText(text, "bank.yaml");
  EXPECT_TRUE(f.sounds.empty()) << "accepted: " << c.layer;
  ASSERT_FALSE(f.problems.empty());
  const std::string message = f.problems[0].ToString();
  EXPECT_EQ(message.rfind("bank.yaml:5: ", 0), 0u) << message;
  EXPECT_NE(message.find(c.says), std::string::npos) << message;
  // One bad value must not set off follow-up complaints, for example about a length computed from
  // it.
  EXPECT_EQ(f.problems.size(), 1u) << "one value, one problem: " << f.problems.back().ToString();
}

// The .nan entries matter beside the huge ones: comparisons with NaN are false, so a check that
// merely asks whether a value is too small or too large would let it through.
INSTANTIATE_TEST_SUITE_P(
    Synth, HostileNumbers,
    ::testing::Values(
        HostileCase{"HugeFreq", "{wave: sine, freq: 1e300, length: 1}", "freq \"1e300\""},
        HostileCase{"NanFreq", "{wave: sine, freq: .nan, length: 1}", "freq \".nan\""},
        HostileCase{"HugeSlide", "{wave: sine, freq: 100, to: 1e300, length: 1}", "to \"1e300\""},
        HostileCase{"HugeVibratoRate", "{wave: saw, freq: 100, length: 1, vibrato: [1e300, 1]}",
                    "vibrato rate must be a number from 0 to 1000"},
        HostileCase{"HugeVibratoDepth", "{wave: saw, freq: 100, length: 1, vibrato: [5, 1e9]}",
                    "vibrato depth must be a number from -48 to 48"},
        HostileCase{"TremoloDepth", "{wave: saw, freq: 100, length: 1, tremolo: [5, 2]}",
                    "tremolo depth must be a number from 0 to 1"},
        HostileCase{"HugeStart", "{wave: sine, freq: 100, length: 1, start: 1e20}",
                    "start must be a number from 0 to 30"},
        HostileCase{"NegativeStart", "{wave: sine, freq: 100, length: 1, start: -1}",
                    "start must be a number"},
        HostileCase{"HugeLength", "{wave: sine, freq: 100, length: 100000}",
                    "length must be a number from 0 to 30"},
        HostileCase{"InfiniteLength", "{wave: noise, length: .inf}", "length must be a number"},
        HostileCase{"HugeNoteLength", "{wave: sine, notes: \"C5:1e12\"}", "longer than 30 s"},
        HostileCase{"NanNoteLength", "{wave: sine, notes: \"C5:nan\"}", "no length above 0"},
        HostileCase{"InfiniteRepeat", "{wave: noise, length: 0.1, repeat: .inf, every: 0.1}",
                    "repeat must be a number from 1 to 1000"},
        HostileCase{"NanRepeat", "{wave: noise, length: 0.1, repeat: .nan}", "repeat must be"},
        HostileCase{"FractionalRepeat", "{wave: noise, length: 0.1, repeat: 2.5}",
                    "repeat must be a whole number"},
        HostileCase{"HugeEvery", "{wave: noise, length: 0.1, repeat: 2, every: 1e12}",
                    "every must be a number from 0 to 30"},
        HostileCase{"NegativeSeed", "{wave: noise, length: 0.1, seed: -5}",
                    "seed must be a number from 0 to 4294967295"},
        HostileCase{"HugeSeed", "{wave: noise, length: 0.1, seed: 1e10}", "seed must be a number"},
        HostileCase{"HugeVolume", "{wave: noise, length: 0.1, volume: 1e30}",
                    "volume must be a number from 0 to 16"},
        HostileCase{"Duty", "{wave: square, freq: 100, length: 0.1, duty: 7}",
                    "duty must be a number from 0 to 1"},
        HostileCase{"HugeCutoff",
                    "{wave: noise, length: 0.1, filter: {type: lowpass, cutoff: 1e300}}",
                    "cutoff \"1e300\""},
        HostileCase{"NanQ",
                    "{wave: noise, length: 0.1, filter: {type: lowpass, cutoff: 100, q: .nan}}",
                    "q must be a number"},
        HostileCase{"EnvelopeTime", "{wave: sine, freq: 100, length: 1, env: [1e300, 0, 1, 0]}",
                    "attack must be a number from 0 to 30"},
        HostileCase{"EnvelopeSustain", "{wave: sine, freq: 100, length: 1, env: [0, 0, 2, 0]}",
                    "sustain must be a number from 0 to 1"},
        HostileCase{"HugeBend", "{wave: sine, freq: 100, length: 1, bend: 1e300}",
                    "bend must be a number"}),
    [](const auto& info) { return std::string(info.param.label); });

// The limits that need the whole sound: its length with every layer's copies and its tail, the
// rendering work of copies stacked on each other, and a tempo that stretches beats.
TEST(Synth, WholeSoundLimitsAreRefusedWithTheSoundsLine) {
  // Here single values may be in range while the total is not: a tail of 20 on a 20 s layer makes
  // 40 s, and 100 copies one second apart end at 99 + 1 = 100 s. The 1000 stacked copies of 20 s
  // are refused for their work, 1000 * 20 = 20000 s. Dividing 60 by a tempo of 1e-320 would
  // overflow a double to infinity.
  const struct {
    const char* sound;
    const char* says;
  } cases[] = {
      {"tail: 1e12\n    layers: [{wave: noise, length: 1}]", "tail must be a number from 0 to 30"},
      {"tail: 20\n    layers: [{wave: noise, length: 20}]",
       "is 40.0 s long; a sound is at most 30"},
      {"layers: [{wave: noise, length: 1, repeat: 100, every: 1}]", "at most 30 s"},
      {"layers: [{wave: noise, length: 20, repeat: 1000}]", "renders 20000 s of layers"},
      {"tempo: 1e-320\n    layers: [{wave: noise, length: 0}]", "tempo must be a number from 1"},
      {"tempo: .nan\n    layers: [{wave: noise, length: 1}]", "tempo must be a number"},
      {"gain: .inf\n    layers: [{wave: noise, length: 1}]", "gain must be a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sound);
    const ParsedFile f =
        ParseText(std::string("package: t\nsounds:\n  a:\n    ") + c.sound + "\n", "bank.yaml");
    EXPECT_TRUE(f.sounds.empty());
    ASSERT_FALSE(f.problems.empty());
    const std::string message = f.problems[0].ToString();
    EXPECT_EQ(message.rfind("bank.yaml:", 0), 0u) << message;
    // The cases fail at different lines, so this asks only that a line is given.
    EXPECT_GT(f.problems[0].line, 0) << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
  }
}

// The limits are inclusive. The first sound is exactly 20 + 10 = 30 s long, with the highest
// vibrato rate, vibrato depth and seed. The second has the most copies allowed and the lowest
// seed; its last copy starts at 9.99 s and ends at 10.09 s.
TEST(Synth, SoundsAtTheLimitsStillLoadAndRender) {
  const ParsedFile f = ParseText(
      "package: t\nsounds:\n  long:\n    tail: 10\n    layers:\n      - {wave: saw, freq: 20000, "
      "length: 20, vibrato: [1000, 48], bend: 48, seed: 4294967295}\n  many:\n    layers:\n      - "
      "{wave: noise, length: 0.1, repeat: 1000, every: 0.01, seed: 0}\n",
      "bank.yaml");
  for (const Problem& p : f.problems) ADD_FAILURE() << p.ToString();
  ASSERT_EQ(f.sounds.size(), 2u);
  EXPECT_EQ(Render(f.sounds[0]).samples.size(), static_cast<size_t>(30 * kSampleRate));
  EXPECT_GT(Render(f.sounds[1]).samples.size(), 0u);
}

// A definition the reader would refuse, made by hand: the bank leaves it out with a problem at
// its line and renders the rest; nothing is thrown out of the bank's threads.
TEST(Synth, ABankLeavesOutWhatItCannotRenderAndGoesOn) {
  ParsedFile parsed = ParseText(
      "package: t\nsounds:\n  good:\n    layers: [{wave: noise, length: 0.1}]\n  also:\n    "
      "layers: [{wave: sine, freq: A4, length: 0.2}]\n",
      "bank.yaml");
  ASSERT_EQ(parsed.sounds.size(), 2u);
  // A copy of "good", so it keeps that sound's line, 3, which the bank's problem must report at
  // the end.
  SoundDef huge = parsed.sounds[0];
  huge.name = "huge";
  huge.tail = 1e12;
  // Placed between the two good sounds, so leaving it out has to close the gap: "also" moves from
  // index 2 to 1, in the sounds and in the samples alike.
  parsed.sounds.insert(parsed.sounds.begin() + 1, huge);
  // Called directly, Render throws on this length; the bank has to catch that and turn it into a
  // problem.
  EXPECT_THROW(Render(huge), std::length_error);
  const Bank bank(std::move(parsed));
  ASSERT_EQ(bank.sounds().size(), 2u);
  ASSERT_EQ(bank.pcm().size(), 2u);
  EXPECT_EQ(bank.IndexOf("huge"), -1);
  EXPECT_EQ(bank.IndexOf("good"), 0);
  EXPECT_EQ(bank.IndexOf("also"), 1);
  // Checks the samples at index 1 by their length: 0.2 s belongs to "also", whereas "good" lasts
  // 0.1 s. An index from IndexOf must fit both lists.
  EXPECT_EQ(bank.pcm()[1].samples.size(), static_cast<size_t>(0.2 * kSampleRate));
  ASSERT_EQ(bank.problems().size(), 1u);
  const std::string message = bank.problems()[0].ToString();
  EXPECT_EQ(message.rfind("bank.yaml:3: sound \"huge\" could not be rendered", 0), 0u) << message;
}

// The refused sound stands in the middle, which shows that reading goes on after it and that the
// others keep their file order.
TEST(Synth, GoodDefinitionsBesideABadOneStillLoad) {
  const ParsedFile f = ParseText(
      "package: t\nsounds:\n  good:\n    layers: [{wave: noise, length: 0.1}]\n  bad:\n    layers: "
      "[{wave: buzz, length: 0.1}]\n  also:\n    layers: [{wave: sine, freq: A4, length: 0.1}]\n",
      "t.yaml");
  ASSERT_EQ(f.problems.size(), 1u);
  ASSERT_EQ(f.sounds.size(), 2u);
  EXPECT_EQ(f.sounds[0].name, "good");
  EXPECT_EQ(f.sounds[1].name, "also");
}

// A file that cannot be read is reported like a bad definition, as a problem naming the path, so
// callers need no separate error handling.
TEST(Synth, AMissingFileIsOneProblem) {
  const ParsedFile f = ParseFile("/nonexistent/sounds/x.yaml");
  ASSERT_EQ(f.problems.size(), 1u);
  EXPECT_NE(f.problems[0].ToString().find("/nonexistent/sounds/x.yaml"), std::string::npos);
}

}  // namespace
}  // namespace qm::synth
