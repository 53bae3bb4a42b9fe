/*
 * Turns YAML sound definitions into mono 16-bit PCM in two stages: the Reader checks each value
 * into plain structs, then Render mixes those structs sample by sample. LoadBank drives the whole
 * path: ParseFile fills a ParsedFile, and the Bank constructor renders its sounds on several
 * threads through Render and RenderLayer. Problems travel as data from the reader into the bank,
 * so a refused sound is dropped while its neighbours are kept. Range checks happen while reading,
 * and the renderer relies on them for everything but the total length, which it tests again.
 * Finished banks stay in a process-wide cache guarded by one mutex.
 */
#include "sound/synth.h"

#include <yaml-cpp/yaml.h>

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "engine/debug.h"
#include "persistence/yaml_limits.h"

namespace qm::synth {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Render scales a mix down to this peak only when it is louder; a quieter mix keeps its level.
constexpr double kPeak = 0.89;  // the loudest sample a bank writes, of full scale

// What a definition may ask for (docs/sounds.md, "Limits"): generous for real sounds, small
// enough that no definition can take the machine's memory or the start-up's time.
constexpr double kMaxSeconds = 30;         // a sound's whole length, and any one time in it
// Needed beside kMaxSeconds because overlapping copies cost time without making the sound longer:
// a 1 s layer repeated 200 times every 0.1 s ends at 20.9 s, yet takes 200 s of rendering and is
// refused.
constexpr double kMaxRenderSeconds = 120;  // all layers' copies added up: the work of one sound
constexpr double kMaxHz = 20000;           // frequencies, slides and filter cutoffs
constexpr double kMaxRateHz = 1000;        // tremolo and vibrato rates
constexpr double kMaxSemitones = 48;       // vibrato depth and bend, either way
constexpr double kMaxLevel = 16;           // gain and volume
constexpr double kMaxRepeat = 1000;
// The largest uint32_t, so the cast of an accepted seed cannot overflow.
constexpr double kMaxSeed = 4294967295.0;
constexpr double kMaxTempo = 1000;  // beats per minute
constexpr double kMaxQ = 100;

// Reading one file: every problem names the file and the line of the node it is about.
class Reader {
 public:
  // Keeps a reference to `out`, which must outlive the reader.
  Reader(std::string file, ParsedFile& out) : file_(std::move(file)), out_(out) {}

  // Records the problem and marks the current sound as failed. It does not stop the reading by
  // itself, so one pass can report several problems; callers that cannot go on return right after
  // it.
  void Problem(const YAML::Node& at, std::string message) {
    // yaml-cpp counts lines from 0. A node without a position gives 0, which ToString leaves out
    // of the message.
    const int line = at.Mark().is_null() ? 0 : at.Mark().line + 1;
    out_.problems.push_back({file_, line, std::move(message)});
    failed_ = true;
  }

  void Read(const YAML::Node& root) {
    if (!root.IsMap())
      return Problem(root, "a sound file is a map with \"package\" and \"sounds\"");
    for (const auto& kv : root) {
      const std::string key = kv.first.as<std::string>();
      if (key != "package" && key != "sounds")
        Problem(kv.first, fmt::format("unknown key \"{}\"", key));
    }
    // A missing package name is reported, but the sounds are still read and the name stays empty.
    if (!root["package"] || !root["package"].IsScalar())
      Problem(root, "missing \"package\" (the package's name)");
    else
      out_.package = root["package"].as<std::string>();
    const YAML::Node sounds = root["sounds"];
    if (!sounds || !sounds.IsMap())
      return Problem(root, "missing \"sounds\" (a map of name to definition)");
    std::set<std::string> seen;
    for (const auto& kv : sounds) {
      SoundDef def;
      def.name = kv.first.as<std::string>();
      def.file = file_;
      def.line = kv.first.Mark().line + 1;
      // The name is recorded before its definition is read, so a second definition is refused even
      // if the first one failed.
      if (!seen.insert(def.name).second) {
        Problem(kv.first, fmt::format("sound \"{}\" is defined twice", def.name));
        continue;
      }
      // Cleared for each sound, or a problem in an earlier one, or at file level, would drop this
      // one too.
      failed_ = false;
      ReadSound(kv.second, def);
      if (!failed_) out_.sounds.push_back(std::move(def));
    }
  }

 private:
  // A finite number within [lo, hi]; anything else is a problem and leaves `out` as it was.
  bool Number(const YAML::Node& n, double& out, const char* what, double lo, double hi) {
    double v = 0;
    try {
      v = n.as<double>();
    } catch (const YAML::Exception&) {
      Problem(n, fmt::format("{} must be a number", what));
      return false;
    }
    // The finite test is needed for NaN, which YAML can spell and which would pass both
    // comparisons.
    if (!std::isfinite(v) || v < lo || v > hi) {
      Problem(n, fmt::format("{} must be a number from {} to {}", what, lo, hi));
      return false;
    }
    out = v;
    return true;
  }
  // A time in the definition's units, converted to seconds and kept within the sound's limit.
  bool Time(const YAML::Node& n, double& out, const char* what, double beat) {
    double v = 0;
    // The limit is divided by the beat because the written value is in beats: at tempo 120 a beat
    // is 0.5 s, so up to 60 units are accepted, which is 30 s.
    if (!Number(n, v, what, 0, kMaxSeconds / beat)) return false;
    out = v * beat;
    return true;
  }
  // A frequency: Hz or a note name.
  bool Frequency(const YAML::Node& n, double& out, const char* what) {
    if (!n.IsScalar()) {
      Problem(n, fmt::format("{} must be Hz or a note name", what));
      return false;
    }
    const std::string text = n.as<std::string>();
    // Note names go first. A plain number never matches, since a note must begin with a letter
    // from A to G, and falls through to the Hz reading below.
    if (double f = NoteFrequency(text); f > 0) {
      out = f;
      return true;
    }
    try {
      const double hz = n.as<double>();
      // Zero is refused because the structs use it for a rest or for no slide.
      if (std::isfinite(hz) && hz > 0 && hz <= kMaxHz) {
        out = hz;
        return true;
      }
    } catch (const YAML::Exception&) {
    }
    Problem(n,
            fmt::format("{} \"{}\" is neither Hz above 0 up to {} nor a note name (A4, C#5, Bb3)",
                        what, text, kMaxHz));
    return false;
  }
  bool Pair(const YAML::Node& n, double& a, double& b, const char* what, double depth_lo,
            double depth_hi) {
    if (!n.IsSequence() || n.size() != 2) {
      Problem(n, fmt::format("{} is [rate in Hz, depth]", what));
      return false;
    }
    // The second number is read only when the first was accepted, so a bad pair gives one problem.
    // The formatted names are temporaries that live until the whole expression ends, long enough
    // for the calls.
    return Number(n[0], a, fmt::format("{} rate", what).c_str(), 0, kMaxRateHz) &&
           Number(n[1], b, fmt::format("{} depth", what).c_str(), depth_lo, depth_hi);
  }

  void ReadSound(const YAML::Node& n, SoundDef& def) {
    if (!n.IsMap()) return Problem(n, fmt::format("sound \"{}\" must be a map", def.name));
    double beat = 1;  // seconds per time unit
    // Every key but the layers is handled in this first pass, because the tempo may stand after
    // the layers in the file and their times cannot be converted without it.
    for (const auto& kv : n) {
      const std::string key = kv.first.as<std::string>();
      const YAML::Node& v = kv.second;
      if (key == "gain") {
        Number(v, def.gain, "gain", 0, kMaxLevel);
      } else if (key == "loop") {
        try {
          def.loop = v.as<bool>();
        } catch (const YAML::Exception&) {
          Problem(v, "loop must be true or false");
        }
      } else if (key == "tail") {
        // The tail is in seconds whatever the tempo is; it does not go through Time.
        Number(v, def.tail, "tail", 0, kMaxSeconds);
      } else if (key == "tempo") {
        double tempo = 0;
        // Tempo 120 gives a beat of 0.5, so a length of 2 becomes 1 s. Without a tempo the unit is
        // one second.
        if (Number(v, tempo, "tempo", 1, kMaxTempo)) {
          if (tempo <= 0)
            Problem(v, "tempo must be above 0 (beats per minute)");
          else
            beat = 60.0 / tempo;
        }
      } else if (key != "layers") {
        Problem(kv.first, fmt::format("unknown key \"{}\" in sound \"{}\"", key, def.name));
      }
    }
    const YAML::Node layers = n["layers"];
    if (!layers || !layers.IsSequence() || layers.size() == 0)
      return Problem(
          n, fmt::format("sound \"{}\" needs \"layers\", a list of at least one layer", def.name));
    // A layer with problems is added all the same, so that the layers after it are checked in the
    // same pass; the failed flag keeps the sound out of the result.
    for (const auto& l : layers) {
      Layer layer;
      ReadLayer(l, layer, beat);
      def.layers.push_back(std::move(layer));
    }
    // Half-read layers have unreliable lengths, so the checks below would report problems that
    // only follow from earlier ones.
    if (failed_) return;
    if (def.Length() <= 0) return Problem(n, fmt::format("sound \"{}\" has no length", def.name));
    if (def.Length() > kMaxSeconds)
      return Problem(n, fmt::format("sound \"{}\" is {:.1f} s long; a sound is at most {} s",
                                    def.name, def.Length(), kMaxSeconds));
    double work = 0;
    // Counts every copy in full, including those that overlap.
    for (const Layer& l : def.layers) work += l.repeat * l.Length();
    if (work > kMaxRenderSeconds)
      Problem(n, fmt::format("sound \"{}\" renders {:.0f} s of layers in all; at most {} s",
                             def.name, work, kMaxRenderSeconds));
  }

  void ReadLayer(const YAML::Node& n, Layer& layer, double beat) {
    if (!n.IsMap()) return Problem(n, "a layer must be a map");
    // Without this list a misspelt key would be ignored in silence and the layer would play with
    // the default.
    static const std::set<std::string> kKeys = {
        "wave", "freq", "to",     "length",  "notes",   "bend",   "start", "volume",
        "duty", "env",  "filter", "tremolo", "vibrato", "repeat", "every", "seed"};
    for (const auto& kv : n) {
      const std::string key = kv.first.as<std::string>();
      if (!kKeys.contains(key)) Problem(kv.first, fmt::format("unknown key \"{}\" in layer", key));
    }
    if (!n["wave"])
      return Problem(n, "a layer needs \"wave\" (sine, square, triangle, saw, noise)");
    const std::string wave = n["wave"].as<std::string>();
    static const std::map<std::string, Wave> kWaves = {{"sine", Wave::Sine},
                                                       {"square", Wave::Square},
                                                       {"triangle", Wave::Triangle},
                                                       {"saw", Wave::Saw},
                                                       {"noise", Wave::Noise}};
    if (auto it = kWaves.find(wave); it != kWaves.end())
      layer.wave = it->second;
    else
      return Problem(n["wave"],
                     fmt::format("unknown wave \"{}\" (sine, square, triangle, saw, noise)", wave));

    // Zero means not given for the first three, and no bend for the last. Number, Time and
    // Frequency leave their target alone on a refusal, so a refused value also stays zero.
    double length = 0, freq = 0, to = 0, bend = 0;
    // A value refused here is its own problem: the layer is not said to lack it as well.
    const bool length_read = !n["length"] || Time(n["length"], length, "length", beat);
    const bool freq_read = !n["freq"] || Frequency(n["freq"], freq, "freq");
    if (n["to"]) Frequency(n["to"], to, "to");
    if (n["bend"]) Number(n["bend"], bend, "bend", -kMaxSemitones, kMaxSemitones);
    if (n["start"]) Time(n["start"], layer.start, "start", beat);
    if (n["every"]) Time(n["every"], layer.every, "every", beat);
    if (n["volume"]) Number(n["volume"], layer.volume, "volume", 0, kMaxLevel);
    if (n["duty"]) Number(n["duty"], layer.duty, "duty", 0, 1);
    if (n["repeat"]) {
      double r = 1;
      if (Number(n["repeat"], r, "repeat", 1, kMaxRepeat)) {
        // A fraction is refused rather than cut off: 2.5 is a problem, not 2 copies.
        if (r != std::floor(r))
          Problem(n["repeat"],
                  fmt::format("repeat must be a whole number from 1 to {}", kMaxRepeat));
        else
          layer.repeat = static_cast<int>(r);
      }
    }
    if (n["seed"]) {
      double s = 1;
      // The lowest bit is forced on when the seed is stored, so the seeds 2 and 3 both become 3
      // and give the same noise, and 0 becomes 1.
      if (Number(n["seed"], s, "seed", 0, kMaxSeed)) {
        if (s != std::floor(s))
          Problem(n["seed"], fmt::format("seed must be a whole number from 0 to {}", kMaxSeed));
        else
          layer.seed = static_cast<uint32_t>(s) | 1u;
      }
    }
    if (n["tremolo"]) Pair(n["tremolo"], layer.tremolo_rate, layer.tremolo_depth, "tremolo", 0, 1);
    if (n["vibrato"])
      Pair(n["vibrato"], layer.vibrato_rate, layer.vibrato_depth, "vibrato", -kMaxSemitones,
           kMaxSemitones);
    if (n["env"]) ReadEnvelope(n["env"], layer.env);
    if (n["filter"]) ReadFilter(n["filter"], layer.filter);

    // Semitones to a frequency factor: a bend of 12 gives 2, one of -12 gives 0.5, and 0 gives 1,
    // which is no slide.
    const double ratio = std::pow(2.0, bend / 12.0);
    if (n["notes"]) {
      if (n["freq"] || n["to"])
        Problem(n["notes"], "a layer has either \"notes\" or \"freq\", not both");
      // Here the layer's length serves as the default for notes that give none, and the bend
      // applies to each note by itself.
      ReadNotes(n["notes"], layer, beat, length, ratio);
    } else {
      // A written length of 0 passes Time and is reported here; a length that was refused already
      // has its problem and is not reported again.
      if (length <= 0) {
        if (length_read) Problem(n, "a layer needs \"length\" above 0, or \"notes\"");
        return;
      }
      if (freq <= 0 && layer.wave != Wave::Noise) {
        if (freq_read) Problem(n, "a tone layer needs \"freq\" or \"notes\"");
        return;
      }
      // A frequency of -1 marks plain noise: it is not 0, so it is no rest, and it is not above 0,
      // so the renderer draws a new value for each sample. For a pitched layer an explicit target
      // wins over the bend.
      if (freq <= 0)
        layer.notes.push_back({-1, -1, length});  // plain noise
      else
        layer.notes.push_back({freq, to > 0 ? to : freq * ratio, length});
    }
  }

  // "C5:1 E5:0.5 -:1": note name (or "-" for a rest, "x" for a noise hit) and its length.
  void ReadNotes(const YAML::Node& n, Layer& layer, double beat, double default_length,
                 double ratio) {
    if (!n.IsScalar())
      return Problem(n, "notes is a text of NOTE:LENGTH tokens, e.g. \"C5:1 -:0.5\"");
    const std::string text = n.as<std::string>();
    size_t pos = 0;
    while (pos < text.size()) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      // Only trailing space was left, so there is no further token.
      if (pos >= text.size()) break;
      size_t end = pos;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      const std::string token = text.substr(pos, end - pos);
      pos = end;
      // Without a colon `find` gives npos, and substr then takes the whole token as the pitch.
      const size_t colon = token.find(':');
      const std::string pitch = token.substr(0, colon);
      // The default is already in seconds; only a length written in the token is multiplied by the
      // beat.
      double length = default_length;
      if (colon != std::string::npos) {
        try {
          size_t used = 0;
          length = std::stod(token.substr(colon + 1), &used) * beat;
          // The number must use up all the text after the colon: in "C5:1" that is one character,
          // while "C5:1x" leaves one over. The -1 sends such tokens to the refusal below.
          if (used != token.size() - colon - 1 || !std::isfinite(length)) length = -1;
        } catch (const std::exception&) {
          length = -1;
        }
      }
      if (length <= 0) return Problem(n, fmt::format("note \"{}\" has no length above 0", token));
      if (length > kMaxSeconds)
        return Problem(n, fmt::format("note \"{}\" is longer than {} s", token, kMaxSeconds));
      Note note{0, 0, length};
      // A rest keeps both frequencies at 0 and only takes up time. For a tone wave "x" is not a
      // hit and ends up refused as an unknown note name.
      if (pitch == "-") {
      } else if (pitch == "x" && layer.wave == Wave::Noise) {
        note.freq = note.to_freq = -1;  // a hit of plain noise
      } else if (double f = NoteFrequency(pitch); f > 0) {
        note.freq = f;
        note.to_freq = f * ratio;
      } else {
        return Problem(
            n, fmt::format("\"{}\" is not a note name (A4, C#5, Bb3), \"-\" or \"x\"", pitch));
      }
      layer.notes.push_back(note);
    }
    if (layer.notes.empty()) Problem(n, "notes is empty");
  }

  void ReadEnvelope(const YAML::Node& n, Envelope& env) {
    if (!n.IsSequence() || n.size() != 4)
      return Problem(n,
                     "env is [attack, decay, sustain, release] (seconds, seconds, level, seconds)");
    // The chain stops at the first refused value, so an envelope gives at most one range problem.
    // Its times are plain seconds and do not follow the tempo.
    Number(n[0], env.attack, "attack", 0, kMaxSeconds) &&
        Number(n[1], env.decay, "decay", 0, kMaxSeconds) &&
        Number(n[2], env.sustain, "sustain", 0, 1) &&
        Number(n[3], env.release, "release", 0, kMaxSeconds);
  }

  void ReadFilter(const YAML::Node& n, Filter& f) {
    if (!n.IsMap() || !n["type"]) return Problem(n, "filter is a map {type, cutoff, to, q}");
    const std::string type = n["type"].as<std::string>();
    if (type == "lowpass")
      f.type = FilterType::LowPass;
    else if (type == "highpass")
      f.type = FilterType::HighPass;
    else if (type == "bandpass")
      f.type = FilterType::BandPass;
    else
      return Problem(n["type"],
                     fmt::format("unknown filter type \"{}\" (lowpass, highpass, bandpass)", type));
    for (const auto& kv : n) {
      const std::string key = kv.first.as<std::string>();
      if (key != "type" && key != "cutoff" && key != "to" && key != "q")
        Problem(kv.first, fmt::format("unknown key \"{}\" in filter", key));
    }
    if (!n["cutoff"]) return Problem(n, "filter needs \"cutoff\" (Hz)");
    Frequency(n["cutoff"], f.cutoff, "cutoff");
    if (n["to"]) Frequency(n["to"], f.to, "to");
    // Number accepts the 0 at the end of its range, so it is refused separately.
    if (n["q"] && Number(n["q"], f.q, "q", 0, kMaxQ) && f.q <= 0)
      Problem(n["q"], "q must be above 0");
  }

  std::string file_;
  ParsedFile& out_;
  // Set by Problem and cleared before each sound; it decides whether that sound is kept.
  bool failed_ = false;
};

// An xorshift generator: the same starting state always gives the same noise. The state must not
// be 0, since shifts and xors would keep it there for good.
struct Random {
  uint32_t state;
  double Next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Dividing by 2^31 maps the state to between 0 and 2, and the subtraction centres it on 0.
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// sin(2π·cycles) from a table with linear interpolation: the same on every machine, and fast.
double SinCycles(double cycles) {
  constexpr int kSize = 4096;
  // A function-local static is built once even when several render threads arrive together.
  static const std::vector<double> table = [] {
    // One entry more than a cycle needs, so that the last step, from 4095 to 4096, has an upper
    // neighbour to interpolate with.
    std::vector<double> t(kSize + 1);
    for (int i = 0; i <= kSize; ++i) t[static_cast<size_t>(i)] = std::sin(kTwoPi * i / kSize);
    return t;
  }();
  double frac =
      cycles - static_cast<double>(static_cast<int64_t>(cycles));  // no libm floor per sample
  // The cast cuts toward zero, so -0.25 cycles leaves -0.25 and becomes 0.75 here.
  if (frac < 0) frac += 1;
  const double x = frac * kSize;
  const int i = static_cast<int>(x);
  const double f = x - i;
  return table[static_cast<size_t>(i)] * (1 - f) + table[static_cast<size_t>(i) + 1] * f;
}

// Moves by equal ratios, so the pitch changes evenly to the ear: from 100 to 400 Hz, halfway is
// 200 Hz. A target of 0 means no slide and returns the start value.
double Slide(double from, double to, double u) {
  if (to <= 0 || from <= 0 || from == to) return from;
  return from * std::pow(to / from, u);
}

// Covers attack, decay and sustain only; RenderLayer applies the release. With the default
// envelope, 0.03 s is halfway through the decay and gives 0.9.
double EnvelopeAt(const Envelope& e, double t) {
  if (t < e.attack) return e.attack > 0 ? t / e.attack : 1;
  t -= e.attack;
  if (t < e.decay) return 1 - (1 - e.sustain) * (t / e.decay);
  return e.sustain;
}

// Adds one copy of a layer into `mix`, starting at sample `offset`.
void RenderLayer(const Layer& layer, int copy, size_t offset, std::vector<float>& mix) {
  const double rate = kSampleRate;
  // The copy number goes into the state, so repeated copies of a noise layer differ from each
  // other yet stay the same from run to run. Unsigned overflow wraps and is intended to mix the
  // bits.
  Random random{layer.seed * 2654435761u + static_cast<uint32_t>(copy) * 40503u + 1u};
  if (random.state == 0) random.state = 1;
  const double layer_length = layer.Length();
  // Phase, held noise value and filter state live outside the note loop, so the waveform and the
  // filter carry on from one note to the next instead of restarting with a jump.
  double phase = 0, held = 0;
  double low = 0, band = 0;  // filter state
  // The filter uses the inverse of q; the clamp keeps the damping between about 0.083 and 2,
  // whatever q the definition asks for.
  const double damp = 1.0 / std::clamp(layer.filter.q, 0.5, 12.0);
  size_t at = offset;
  double layer_t = 0;
  const double inv_rate = 1.0 / rate;
  double k = 0;  // filter coefficient, refreshed every 16 samples
  // Starts at 15 or more counts so that the very first sample computes the coefficient.
  size_t since_k = 16;
  for (const Note& note : layer.notes) {
    const size_t n = static_cast<size_t>(std::llround(note.length * rate));
    const Envelope& e = layer.env;
    // The release lies inside the note's length, not after it: a 1 s note with a 0.05 s release
    // begins to fade at 0.95 s. The fade starts from the level the envelope has reached by then.
    const double gate = std::max(0.0, note.length - e.release);
    const double gate_level = EnvelopeAt(e, gate);
    // An exponential slide, one factor per sample.
    const double slide = (note.freq > 0 && note.to_freq > 0 && n > 0)
                             ? std::pow(note.to_freq / note.freq, 1.0 / n)
                             : 1;
    double freq = note.freq;
    for (size_t i = 0; i < n; ++i, ++at) {
      const double t = static_cast<double>(i) * inv_rate;
      // Time since the layer copy began. Vibrato, tremolo and the filter slide use it, so they run
      // on across notes, while the envelope uses the note's own time.
      const double lt = layer_t + t;
      double value = 0;
      // A rest skips the oscillator and leaves the phase alone, but its samples still pass through
      // the filter, which can ring out.
      if (note.freq != 0) {
        double f = note.freq > 0 ? freq : 0;
        freq *= slide;
        // The depth is in semitones either way: 12 swings the pitch between half and double. Only
        // this sample's frequency changes, not the running slide.
        if (layer.vibrato_depth != 0)
          f *= std::exp2(layer.vibrato_depth * SinCycles(layer.vibrato_rate * lt) / 12.0);
        phase += f / rate;  // kept within [0, 1)
        const bool wrapped = phase >= 1;
        // Removes all whole cycles, not just one, because bend or vibrato can lift the frequency
        // above the sample rate.
        if (wrapped) phase -= static_cast<double>(static_cast<int64_t>(phase));
        const double frac = phase;
        switch (layer.wave) {
          case Wave::Sine:
            value = SinCycles(phase);
            break;
          case Wave::Square:
            value = frac < layer.duty ? 1 : -1;
            break;
          case Wave::Triangle:
            // Starts at 1, falls to -1 in mid-cycle and rises again.
            value = 4 * std::abs(frac - 0.5) - 1;
            break;
          case Wave::Saw:
            value = 2 * frac - 1;
            break;
          case Wave::Noise:
            // Pitched noise holds a value for one cycle: at 2205 Hz a new one comes about every 10
            // samples. Plain noise has a frequency of 0 here and changes on every sample; each
            // note also starts with a fresh value.
            if (f <= 0 || wrapped || i == 0) held = random.Next();
            value = held;
            break;
        }
        double level =
            t < gate ? EnvelopeAt(e, t)
                     : (e.release > 0 ? gate_level * std::max(0.0, 1 - (t - gate) / e.release) : 0);
        // Tremolo only lowers the level: a depth of 0.5 swings it between 0.5 and 1 times the
        // envelope.
        if (layer.tremolo_depth != 0)
          level *= 1 - layer.tremolo_depth * 0.5 * (1 + SinCycles(layer.tremolo_rate * lt));
        value *= level;
      }
      if (layer.filter.type != FilterType::None) {
        if (++since_k >= 16) {
          since_k = 0;
          const double u = layer_length > 0 ? lt / layer_length : 0;
          // The slide follows the progress through the whole layer. The cap at a sixth of the
          // sample rate, 3675 Hz, keeps the coefficient at 1 or less, as this filter form becomes
          // unstable at high cutoffs; higher cutoffs all act like 3675 Hz.
          const double fc = std::min(Slide(layer.filter.cutoff, layer.filter.to, u), rate / 6);
          k = 2 * std::sin(std::numbers::pi * fc / rate);
        }
        // The order matters: low uses the band value of the previous sample, high uses the new
        // low, and band then uses the new high.
        low += k * band;
        const double high = value - low - damp * band;
        band += k * high;
        if (std::abs(low) < 1e-12) low = 0;  // no denormals: they make the filter crawl
        if (std::abs(band) < 1e-12) band = 0;
        switch (layer.filter.type) {
          case FilterType::LowPass:
            value = low;
            break;
          case FilterType::HighPass:
            value = high;
            break;
          case FilterType::BandPass:
            value = band;
            break;
          case FilterType::None:
            break;
        }
      }
      // Start and note lengths are rounded to samples separately, so a layer can run slightly past
      // the end of the mix; those samples are dropped.
      if (at < mix.size()) mix[at] += static_cast<float>(value * layer.volume);
    }
    layer_t += note.length;
  }
}

}  // namespace

double Layer::Length() const {
  double total = 0;
  // Rests count too, as they take up time.
  for (const Note& n : notes) total += n.length;
  return total;
}
double Layer::End() const {
  // With start 1, repeat 3, every 0.5 and a length of 0.2 this gives 2.2 s.
  return start + (repeat - 1) * every + Length();
}

double SoundDef::Length() const {
  double end = 0;
  // Layers overlap, so the latest end counts and not the sum.
  for (const Layer& l : layers) end = std::max(end, l.End());
  return end + tail;
}

std::string Problem::ToString() const {
  return line > 0 ? fmt::format("{}:{}: {}", file, line, message)
                  : fmt::format("{}: {}", file, message);
}

double NoteFrequency(std::string_view note) {
  if (note.size() < 2) return 0;
  static constexpr int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
  if (letter < 'A' || letter > 'G') return 0;
  // Octave numbers change at C, which is why A and B are the highest steps and not the lowest.
  int semitone = kSteps[letter - 'A'];
  size_t i = 1;
  if (note[i] == '#')
    ++semitone, ++i;
  else if (note[i] == 'b')
    --semitone, ++i;
  // Exactly one octave digit from 0 to 8 must remain. The size is compared first, so for "C#" the
  // missing digit is not read.
  if (i + 1 != note.size() || note[i] < '0' || note[i] > '8') return 0;
  const int octave = note[i] - '0';
  // A4 gives 5 * 12 + 9 = 69, the reference of the formula below. An accidental may cross the
  // octave: Cb4 gives 59, the same as B3.
  const int midi = (octave + 1) * 12 + semitone;
  return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

ParsedFile ParseText(std::string_view text, const std::string& file_label) {
  ParsedFile out;
  // The limits are checked on the raw text, before yaml-cpp builds any nodes from it.
  if (const std::optional<YamlRefusal> refused = CheckYamlLimits(text)) {
    out.problems.push_back({file_label, refused->line, refused->message});
    return out;
  }
  YAML::Node root;
  try {
    root = YAML::Load(std::string(text));
  } catch (const YAML::ParserException& e) {
    out.problems.push_back({file_label, e.mark.line + 1, e.msg});
    return out;
  }
  try {
    // A conversion that the reader does not catch, such as a list where a name is expected, ends
    // the reading here with one problem; the sounds read before it stay in the result.
    Reader(file_label, out).Read(root);
  } catch (const YAML::Exception& e) {
    out.problems.push_back({file_label, e.mark.is_null() ? 0 : e.mark.line + 1, e.msg});
  }
  return out;
}

ParsedFile ParseFile(const std::filesystem::path& path) {
  ParsedFile out;
  const YamlFileText text = ReadYamlFile(path);
  if (text.refusal) {
    out.problems.push_back(
        {path.string(), text.refusal->line,
         text.refusal->message == "no such file" ? "cannot read the file" : text.refusal->message});
    return out;
  }
  YAML::Node root;
  try {
    root = YAML::Load(text.text);
  } catch (const YAML::ParserException& e) {
    out.problems.push_back({path.string(), e.mark.line + 1, e.msg});
    return out;
  } catch (const YAML::Exception& e) {
    out.problems.push_back({path.string(), 0, e.what()});
    return out;
  }
  try {
    Reader(path.string(), out).Read(root);
  } catch (const YAML::Exception& e) {
    out.problems.push_back({path.string(), e.mark.is_null() ? 0 : e.mark.line + 1, e.msg});
  }
  return out;
}

Pcm Render(const SoundDef& def) {
  const double seconds = def.Length();
  // Repeated here because a definition can be built without the reader. The test also comes before
  // the length is turned into a buffer size.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > kMaxSeconds)
    throw std::length_error(
        fmt::format("{:.3g} s is longer than a sound may be ({} s)", seconds, kMaxSeconds));
  const size_t total = static_cast<size_t>(std::llround(seconds * kSampleRate));
  std::vector<float> mix(total, 0.f);
  for (const Layer& layer : def.layers)
    for (int copy = 0; copy < layer.repeat; ++copy)
      RenderLayer(
          layer, copy,
          static_cast<size_t>(std::llround((layer.start + copy * layer.every) * kSampleRate)), mix);
  float peak = 0;
  // The gain is applied before the peak is measured, so it cannot push the result past the limit:
  // a peak of 1.78 after gain is scaled by 0.5.
  for (float& s : mix) {
    s *= static_cast<float>(def.gain);
    peak = std::max(peak, std::abs(s));
  }
  const float scale = peak > kPeak ? static_cast<float>(kPeak) / peak : 1.f;
  Pcm pcm;
  pcm.samples.resize(total);
  for (size_t i = 0; i < total; ++i)
    pcm.samples[i] =
        static_cast<int16_t>(std::lround(std::clamp(mix[i] * scale, -1.f, 1.f) * 32767));
  return pcm;
}

// Keeps three members in step: a sound, its PCM and its entry in the index all use the same
// position.
Bank::Bank(ParsedFile parsed)
    : package_(std::move(parsed.package)),
      sounds_(std::move(parsed.sounds)),
      problems_(std::move(parsed.problems)) {
  // Rendering is pure, so the sounds render on a few threads, longest first; the result is the
  // same as one by one.
  const size_t n = sounds_.size();
  // Sized before any thread starts. Each thread then writes only to the elements of the sounds it
  // took, so no lock is needed and nothing may resize the vector meanwhile.
  pcm_.resize(n);
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) {
    order[i] = i;
    index_[sounds_[i].name] = static_cast<int>(i);
  }
  // Taking the long sounds first avoids one of them starting last and running alone while the
  // other threads are idle.
  std::ranges::sort(order,
                    [&](size_t a, size_t b) { return sounds_[a].Length() > sounds_[b].Length(); });
  // A sound that cannot be rendered (out of memory) is left out with a problem; nothing thrown
  // here may leave the thread, which would end the game.
  std::vector<std::string> failures(n);
  std::atomic<size_t> next{0};
  auto work = [&]() noexcept {
    // The atomic counter hands each position to exactly one thread; a thread stops when the
    // counter has passed the end.
    for (size_t k; (k = next.fetch_add(1)) < n;) {
      const size_t i = order[k];
      try {
        pcm_[i] = Render(sounds_[i]);
      } catch (const std::exception& e) {
        // An empty entry means success, so an exception with an empty text needs a substitute.
        failures[i] = e.what()[0] ? e.what() : "rendering failed";
      }
    }
  };
  const size_t threads =
      std::min<size_t>({n, 8, std::max(1u, std::thread::hardware_concurrency())});
  std::vector<std::thread> pool;
  try {
    // Counts from 1 because the constructing thread does its share of the work too.
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // no more threads: the ones started and this one render everything
  }
  work();
  // The threads refer to locals of this constructor and fill the failures, so all must end before
  // the results are read.
  for (std::thread& t : pool) t.join();
  if (std::ranges::all_of(failures, [](const std::string& f) { return f.empty(); })) return;
  std::vector<SoundDef> kept_sounds;
  std::vector<Pcm> kept_pcm;
  // Leaving out a sound moves the later ones down: if the second of three fails, the third gets
  // index 1. The index is therefore rebuilt along with both vectors.
  index_.clear();
  for (size_t i = 0; i < n; ++i) {
    if (!failures[i].empty()) {
      problems_.push_back({sounds_[i].file, sounds_[i].line,
                           fmt::format("sound \"{}\" could not be rendered ({}); it is left out",
                                       sounds_[i].name, failures[i])});
      continue;
    }
    index_[sounds_[i].name] = static_cast<int>(kept_sounds.size());
    kept_sounds.push_back(std::move(sounds_[i]));
    kept_pcm.push_back(std::move(pcm_[i]));
  }
  sounds_ = std::move(kept_sounds);
  pcm_ = std::move(kept_pcm);
}

int Bank::IndexOf(std::string_view name) const {
  auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

std::shared_ptr<const Bank> LoadBank(const std::filesystem::path& path) {
  // The sound card's thread renders the banks while the game starts; anyone else asking waits.
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const Bank>> cache;
  // Held while a bank loads and renders, so a caller asking for another file waits as well.
  std::lock_guard lock(mutex);
  std::error_code ec;
  // Different spellings of the same path get one key and so share one bank; if the path cannot be
  // resolved, it is used as given.
  std::filesystem::path key = std::filesystem::weakly_canonical(path, ec);
  if (ec) key = path;
  auto& slot = cache[key.string()];
  // Null only on the first request for a key. A failed load is stored as an empty bank too, so it
  // is neither tried nor logged again.
  if (!slot) {
    // Whatever goes wrong reading a bank, the game goes on without its sounds.
    try {
      slot = std::make_shared<const Bank>(ParseFile(path));
    } catch (const std::exception& e) {
      ParsedFile failed;
      failed.problems.push_back({path.string(), 0, fmt::format("cannot load: {}", e.what())});
      slot = std::make_shared<const Bank>(std::move(failed));
    }
    for (const Problem& p : slot->problems()) Debug::LogWarning(p.ToString());
  }
  return slot;
}

std::filesystem::path PackagePath(const std::filesystem::path& content_dir,
                                  std::string_view package) {
  return content_dir / "sounds" / (std::string(package) + ".yaml");
}

}  // namespace qm::synth
