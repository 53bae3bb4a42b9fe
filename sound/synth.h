// The synthesiser: sound definitions read from content/sounds/*.yaml (oscillators, envelopes,
// pitch sweeps, filters, note sequences; docs/sounds.md) and rendered into mono 16-bit PCM. It
// owns the definitions and the rendered buffers of a bank; it does not play anything.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::synth {

inline constexpr int kSampleRate = 22050;  // every bank renders at this rate, mono

enum class Wave : uint8_t { Sine, Square, Triangle, Saw, Noise };
enum class FilterType : uint8_t { None, LowPass, HighPass, BandPass };

// Attack, decay and release in seconds; sustain as a level 0-1. Applied to every note.
struct Envelope {
  double attack = 0.005, decay = 0.05, sustain = 0.8, release = 0.05;
};

// A state-variable filter whose cutoff slides from `cutoff` to `to` over the layer's length.
struct Filter {
  FilterType type = FilterType::None;
  double cutoff = 1000, to = 0;  // to 0: no slide
  double q = 0.7;
};

// One note: frequency in Hz (0 is a rest), sliding to `to_freq` across the note; times in seconds.
struct Note {
  double freq = 0, to_freq = 0;
  double length = 0;
};

struct Layer {
  Wave wave = Wave::Sine;
  double start = 0;  // seconds from the sound's start
  double volume = 1;
  double duty = 0.5;  // square waves
  std::vector<Note> notes;
  Envelope env;
  Filter filter;
  double tremolo_rate = 0, tremolo_depth = 0;  // Hz, 0-1
  double vibrato_rate = 0, vibrato_depth = 0;  // Hz, semitones
  int repeat = 1;                              // copies of the layer ...
  double every = 0;                            // ... this many seconds apart
  uint32_t seed = 1;                           // noise
  double Length() const;                       // one copy, seconds
  double End() const;                          // start of the last copy + its length
};

struct SoundDef {
  std::string name;
  std::string file;  // as given to the reader, for messages
  int line = 0;      // 1-based line of the definition
  double gain = 1;
  bool loop = false;  // music: loops seamlessly at its length
  double tail = 0;    // silence after the last layer ends, seconds
  std::vector<Layer> layers;
  double Length() const;  // seconds
};

// A problem in a definition file: "file:line: message".
struct Problem {
  std::string file;
  int line = 0;
  std::string message;
  std::string ToString() const;
};

struct Pcm {
  int rate = kSampleRate;
  std::vector<int16_t> samples;  // mono
  double Seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// Reads one definition file ("package: name" and "sounds: {name: {...}}"). Definitions with
// problems are left out and reported; the rest are returned in file order.
struct ParsedFile {
  std::string package;
  std::vector<SoundDef> sounds;
  std::vector<Problem> problems;
};
ParsedFile ParseText(std::string_view text, const std::string& file_label);
ParsedFile ParseFile(const std::filesystem::path& path);

// Renders a definition: always the same samples for the same definition; peaks are kept below
// full scale (the mix is scaled down when it would clip). Throws std::length_error for a
// definition longer than the reader allows (one not made by the reader).
Pcm Render(const SoundDef& def);

// A rendered package: definitions with their PCM, in file order.
class Bank {
 public:
  Bank(ParsedFile parsed);
  const std::string& package() const { return package_; }
  const std::vector<SoundDef>& sounds() const { return sounds_; }
  const std::vector<Pcm>& pcm() const { return pcm_; }
  const std::vector<Problem>& problems() const { return problems_; }
  // Index of a sound by name, or -1.
  int IndexOf(std::string_view name) const;

 private:
  std::string package_;
  std::vector<SoundDef> sounds_;
  std::vector<Pcm> pcm_;
  std::vector<Problem> problems_;
  std::map<std::string, int, std::less<>> index_;
};

// The bank of a file, rendered once per process and shared (from any thread). Problems are
// logged as warnings the first time. Never null; a missing file gives an empty bank.
std::shared_ptr<const Bank> LoadBank(const std::filesystem::path& path);

// The packages the game ships: content_dir/sounds/<package>.yaml.
std::filesystem::path PackagePath(const std::filesystem::path& content_dir,
                                  std::string_view package);

// A frequency from a note name ("A4" = 440 Hz, "C#5", "Bb3"); 0 when the text is not a note.
double NoteFrequency(std::string_view note);

}  // namespace qm::synth
