/*
 * Turns a language's YAML files into checked text events and strings, and compares two languages.
 * LoadLanguage hands the tree of each parsed file to ParseTextFile, which sends events through
 * ParseEvents and EntryReader and checks strings itself. One LanguageTexts is filled across the
 * files, so a name taken in one is refused in the next. Faults are appended to a Problems list and
 * reading goes on where it can. A faulty event is dropped whole, while strings are accepted one by
 * one. CompareLanguages expects results filled this way, as it looks up the file and line recorded
 * with an event.
 */
#include "loader/text_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "engine/graphics.h"

namespace qm {

// Counts characters by skipping the bytes that continue a UTF-8 sequence, so C3 A9 is one
// character. A control character returns at once, before the length is judged, so a text with both
// faults gets that reason.
std::string TextFault(std::string_view text, size_t max_chars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) != 0x80) ++chars;
    const bool c0 = (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F;
    // The controls U+0080 to U+009F take two bytes in UTF-8: C2, then a byte equal to the code
    // itself, so C2 85 is U+0085. The bound on `i` keeps a final C2 from reading past the text.
    const bool c1 = c == 0xC2 && i + 1 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c0 || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(text[i + 1]) : c;
      return fmt::format(
          "holds the control character U+{:04X} (character {}); a text may hold "
          "line feeds and tabs only",
          code, chars);
    }
  }
  if (chars > max_chars)
    return fmt::format("is {} characters long; a text holds at most {}", chars, max_chars);
  return {};
}

namespace {

// The order must be that of SelectCharacter: the position found here is cast straight to the enum,
// so "Sister" at 3 becomes SelectCharacter::Sister.
constexpr std::string_view kCharacters[] = {"End",      "System",   "Unknown", "Sister",
                                            "Brother",  "Guide",    "Neko",    "Kusuri",
                                            "Guest_01", "Guest_02", "Guest_03"};
// Bound to the order of SelectSituation in the same way.
constexpr std::string_view kSituations[] = {"None",          "Single_Left", "Single_Right",
                                            "Single_Center", "Multi_Left",  "Multi_Right",
                                            "Multi_Center",  "TextOnly"};

template <size_t N>
int IndexOf(const std::string_view (&names)[N], std::string_view v) {
  for (size_t i = 0; i < N; ++i)
    if (names[i] == v) return static_cast<int>(i);
  return -1;
}

// Replaces every `from` in `s` by `to`, as the message window's rebuild does; false (and `s` left
// partly replaced) once the result would pass `cap` bytes.
bool ReplaceAllCapped(std::string& s, std::string_view from, std::string_view to, size_t cap) {
  // An empty `from` would match without moving `at` forward, so the scan could not advance.
  if (from.empty()) return true;
  std::string out;
  size_t at = 0;
  for (size_t hit = s.find(from); hit != std::string::npos; hit = s.find(from, at)) {
    // The size is checked before anything is appended, so `out` stays within `cap`. What is put in
    // is not scanned again: "a" to "aa" turns "aba" into "aabaa".
    if (out.size() + (hit - at) + to.size() > cap) return false;
    out.append(s, at, hit - at);
    out += to;
    at = hit + from.size();
  }
  if (out.size() + (s.size() - at) > cap) return false;
  out.append(s, at, std::string::npos);
  s = std::move(out);
  return true;
}

// Whether the entry's text with its tags put in stays within the limit. Each tag replaces its
// context with the context marked: a tag whose mark holds a later tag's context multiplies the
// text, so the growth is followed tag by tag (the longest mark the window uses is assumed).
bool ShownTextFits(const TextParameter& p) {
  // Worked growth: the text "c" with two tags, both of target "c" and code "[x]". The first turns
  // 1 byte into the 18 of "[c][x]c[-][/c][/w]", which holds three c's; the second adds 17 bytes
  // for each of those and reaches 69.
  std::string text = p.text;
  for (const TextTag& tag : p.tags) {
    if (tag.tag_code.find('[') == std::string::npos) continue;
    std::string span = tag.target, context = tag.target;
    // The target "cat/the cat sat" marks "cat" just where the text has "the cat sat". The first
    // slash divides; later ones belong to the context. Without a slash the span is its own
    // context.
    if (const size_t slash = tag.target.find('/'); slash != std::string::npos) {
      span = tag.target.substr(0, slash);
      context = tag.target.substr(slash + 1);
    }
    if (span.empty() || context.empty()) continue;
    std::string marked = context;
    // The mark is first built inside the context, then the context is swapped for it in the text.
    // Both steps are capped, since a short span repeated in the context swells that as well.
    if (!ReplaceAllCapped(marked, span, "[c]" + tag.tag_code + span + "[-][/c][/w]",
                          kMaxShownTextBytes) ||
        !ReplaceAllCapped(text, context, marked, kMaxShownTextBytes))
      return false;
  }
  return true;
}

// Holds references, so it must not outlive the file name, event name and problem list it was
// given.
struct EntryReader {
  const std::string& file;
  const std::string& event;
  Problems& out;
  void Report(int line, std::string msg) { out.push_back({file, line, std::move(msg)}); }

  // Returns false once anything in the entry was refused, after reporting it; `p` may then be half
  // filled. `p` must come in fresh: the bare word End returns without touching it and relies on
  // the default character being End.
  bool Read(const Value& v, TextParameter& p) {
    if (v.IsScalar()) {
      if (v.text == "End") return true;
      Report(v.line, fmt::format("event '{}': an entry is a map or End, not '{}'", event, v.text));
      return false;
    }
    if (!v.IsMap()) {
      Report(v.line, fmt::format("event '{}': an entry is a map or End", event));
      return false;
    }
    bool ok = true;
    for (const auto& e : v.entries) {
      const Value& x = e.value;
      // Marks the entry as refused, yet the loop goes on to the next key, so one entry can give
      // several problems.
      auto bad = [&](std::string_view expected) {
        Report(x.line, fmt::format("event '{}': '{}' must be {}, not {}", event, e.key, expected,
                                   x.Describe()));
        ok = false;
      };
      if (e.key == "character") {
        const int i = x.IsScalar() ? IndexOf(kCharacters, x.text) : -1;
        if (i < 0) {
          Report(x.line, fmt::format("event '{}': unknown character {}", event, x.Describe()));
          ok = false;
        } else {
          p.character = static_cast<SelectCharacter>(i);
        }
      } else if (e.key == "situation") {
        const int i = x.IsScalar() ? IndexOf(kSituations, x.text) : -1;
        if (i < 0) {
          Report(x.line, fmt::format("event '{}': unknown situation {}", event, x.Describe()));
          ok = false;
        } else {
          p.situation = static_cast<SelectSituation>(i);
        }
      } else if (e.key == "face") {
        // A key with nothing after it is accepted here and means no face; `label` below refuses
        // that.
        if (x.IsScalar())
          p.face = x.text;
        else if (!x.IsNull())
          bad("a sprite name");
      } else if (e.key == "text_position") {
        auto i = x.AsInt();
        if (i && *i >= 0 && *i <= 2)
          p.text_position = *i;
        else
          bad("0 (left), 1 (centre) or 2 (right)");
      } else if (e.key == "text_color") {
        if (auto c = x.AsColor())
          p.text_color = *c;
        else
          bad("a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      } else if (e.key == "text") {
        if (!x.IsScalar()) {
          bad("a text");
        } else if (const std::string fault = TextFault(x.text, kMaxTextChars); !fault.empty()) {
          Report(x.line, fmt::format("event '{}': the text {}", event, fault));
          ok = false;
        } else {
          p.text = x.text;
        }
      } else if (e.key == "label") {
        if (x.IsScalar() && !x.text.empty())
          p.label = x.text;
        else
          bad("a name");
      } else if (e.key == "tags") {
        if (!x.IsSeq()) {
          bad("a list of {target, tag_code}");
          continue;
        }
        for (const Value& t : x.items) {
          const Value* target = t.Get("target");
          const Value* code = t.Get("tag_code");
          // Asking for exactly two keys refuses a tag with an extra key instead of ignoring that
          // key.
          const bool shape = t.IsMap() && t.entries.size() == 2 && target && code &&
                             target->IsScalar() && code->IsScalar();
          if (!shape) {
            Report(t.line,
                   fmt::format("event '{}': a tag is {{target: ..., tag_code: ...}}", event));
            ok = false;
            continue;
          }
          // Tested before adding, so the limit itself is allowed. The break leaves the rest of the
          // list unread, and one problem stands for the whole excess.
          if (p.tags.size() == kMaxTextTags) {
            Report(t.line,
                   fmt::format("event '{}': an entry holds at most {} tags", event, kMaxTextTags));
            ok = false;
            break;
          }
          bool tag_ok = true;
          // The length limit of a tag is in bytes, so TextFault gets a limit no text reaches and
          // answers for control characters alone. Both halves are checked even if the first fails.
          for (const Value* part : {target, code}) {
            const std::string fault = TextFault(part->text, SIZE_MAX);
            if (!fault.empty() || part->text.size() > kMaxTagBytes) {
              Report(part->line, fmt::format("event '{}': a tag's '{}' {}", event,
                                             part == target ? "target" : "tag_code",
                                             fault.empty() ? fmt::format("is longer than {} bytes",
                                                                         kMaxTagBytes)
                                                           : fault));
              tag_ok = ok = false;
            }
          }
          if (tag_ok) p.tags.push_back({target->text, code->text});
        }
      } else {
        Report(e.line, fmt::format("event '{}': unknown key '{}' in an entry", event, e.key));
        ok = false;
      }
    }
    // Waits until the keys are read, as `text` and `tags` may come in either order, and is skipped
    // after a fault so that a half-read entry is not judged.
    if (ok && !ShownTextFits(p)) {
      Report(v.line, fmt::format("event '{}': with its tags put in, the text would be longer "
                                 "than {} bytes",
                                 event, kMaxShownTextBytes));
      ok = false;
    }
    // `character` defaults to End, so without this test an entry lacking the key would pass as an
    // End.
    if (ok && !v.Get("character")) {
      Report(v.line, fmt::format("event '{}': an entry has no 'character'", event));
      ok = false;
    }
    return ok;
  }
};

// An accepted event has at least one entry and ends with End, so TextEvent::Startable holds for
// its other entries. Several texts may share one End: text, text, End passes, while text, End, End
// is refused.
void ParseEvents(const Value& events, const std::string& file, LanguageTexts& into, Problems& out) {
  if (!events.IsMap()) {
    out.push_back({file, events.line, "'events' must map event names to lists of entries"});
    return;
  }
  for (const auto& e : events.entries) {
    // Events that were dropped are not recorded, so a later event of the same name is not called a
    // duplicate of one.
    if (auto it = into.event_files.find(e.key); it != into.event_files.end()) {
      out.push_back({file, e.line,
                     fmt::format("text event '{}' is defined twice (also in {}:{})", e.key,
                                 it->second, into.event_lines[e.key])});
      continue;
    }
    if (!e.value.IsSeq() || e.value.items.empty()) {
      out.push_back({file, e.line, fmt::format("event '{}' must be a list of entries", e.key)});
      continue;
    }
    TextEvent ev{e.key, {}};
    EntryReader reader{file, e.key, out};
    bool ok = true;
    bool text_open = false;
    for (const Value& item : e.value.items) {
      TextParameter p;
      if (!reader.Read(item, p)) {
        // A refused text still stands before the End that follows it (one problem, not two).
        const Value* who = item.Get("character");
        // A refused lone word counts as an End, and so does a refused map whose character is End;
        // anything else counts as a text.
        text_open = !item.IsScalar() && !(who && who->IsScalar() && who->text == "End");
        ok = false;
        continue;
      }
      const bool end = p.character == SelectCharacter::End;
      if (end && !text_open) {
        reader.Report(item.line, fmt::format("event '{}': End with no text before it", e.key));
        ok = false;
      }
      text_open = !end;
      // Must come before the push_back, or the entry would find its own label.
      if (!p.label.empty() && ev.IndexOf(p.label) >= 0) {
        reader.Report(item.line,
                      fmt::format("event '{}': label '{}' is used twice", e.key, p.label));
        ok = false;
      }
      ev.parameters.push_back(std::move(p));
    }
    if (ok && text_open) {
      out.push_back({file, e.value.items.back().line,
                     fmt::format("event '{}': the last text must be followed by End", e.key)});
      ok = false;
    }
    // Leaving out just the refused entry would shift the numbers by which the later ones are
    // addressed.
    if (!ok) continue;
    // Both maps must be filled along with `events`: CompareLanguages reads them with at(), which
    // throws for a name that is not there.
    into.event_files[e.key] = file;
    into.event_lines[e.key] = e.line;
    into.events.push_back(std::move(ev));
  }
}

}  // namespace

void ParseTextFile(const Value& root, const std::string& file, LanguageTexts& into, Problems& out) {
  if (!root.IsMap()) {
    out.push_back({file, root.line, "a text file must be a map with 'events' and/or 'strings'"});
    return;
  }
  for (const auto& e : root.entries) {
    if (e.key == "events") {
      ParseEvents(e.value, file, into, out);
    } else if (e.key == "strings") {
      if (!e.value.IsMap()) {
        out.push_back({file, e.line, "'strings' must map keys to texts"});
        continue;
      }
      for (const auto& s : e.value.entries) {
        // A key with nothing after it reads as null and is refused; an empty text has to be
        // written as a pair of quotes.
        if (!s.value.IsScalar()) {
          out.push_back({file, s.line, fmt::format("string '{}' must be a text", s.key)});
        } else if (const std::string fault = TextFault(s.value.text, kMaxTextChars);
                   !fault.empty()) {
          out.push_back({file, s.value.line, fmt::format("string '{}' {}", s.key, fault)});
        } else if (!into.strings.emplace(s.key, s.value.text).second) {
          // emplace leaves an existing key alone, so the first definition stands.
          out.push_back({file, s.line, fmt::format("string '{}' is defined twice", s.key)});
        }
      }
    } else {
      out.push_back({file, e.line, fmt::format("unknown key '{}' in a text file", e.key)});
    }
  }
}

LanguageTexts LoadLanguage(const std::filesystem::path& content_dir, const std::string& lang,
                           Problems& out) {
  LanguageTexts t;
  const std::filesystem::path dir = content_dir / "text" / lang;
  std::error_code ec;
  // With an error_code this returns false instead of throwing, so a missing folder and a plain
  // file of that name end the same way.
  if (!std::filesystem::is_directory(dir, ec)) {
    out.push_back(
        {fmt::format("text/{}", lang), 0, fmt::format("no texts for language '{}'", lang)});
    return t;
  }
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::directory_iterator(dir, ec))
    if (f.path().extension() == ".yaml") files.push_back(f.path());
  // A directory is listed in no fixed order. Sorting makes the order of `events` repeatable and
  // settles which of two equal names counts as the first.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    const std::string rel = fmt::format("text/{}/{}", lang, f.filename().string());
    Value root;
    // A file that fails to parse has reported its own problem and adds nothing; the others are
    // still read.
    if (ParseYamlFile(f, rel, &root, out)) ParseTextFile(root, rel, t, out);
  }
  return t;
}

// Missing names are looked for in both directions. An event dropped at load is absent from its
// list, so it is reported here as missing too.
void CompareLanguages(const LanguageTexts& ref, const std::string& ref_lang,
                      const LanguageTexts& other, const std::string& other_lang, Problems& out) {
  for (const TextEvent& ev : ref.events) {
    const TextEvent* o = nullptr;
    for (const auto& x : other.events)
      if (x.event_name == ev.event_name) o = &x;
    const std::string& file = ref.event_files.at(ev.event_name);
    const int line = ref.event_lines.at(ev.event_name);
    if (!o) {
      out.push_back(
          {file, line,
           fmt::format("text event '{}' has no {} translation", ev.event_name, other_lang)});
      continue;
    }
    // Equal sizes come first, so the loop can index both lists. Text, End, text, End against text,
    // text, End, End has the same length but differs at entry 1.
    bool same = o->parameters.size() == ev.parameters.size();
    for (size_t i = 0; same && i < ev.parameters.size(); ++i)
      same = (ev.parameters[i].character == SelectCharacter::End) ==
             (o->parameters[i].character == SelectCharacter::End);
    if (!same) {
      out.push_back({other.event_files.at(o->event_name), other.event_lines.at(o->event_name),
                     fmt::format("text event '{}' has its End entries elsewhere than in {} "
                                 "(entries are addressed by number)",
                                 ev.event_name, ref_lang)});
      continue;
    }
    // The lengths are known to be equal here. Empty labels are compared too, so a label given in
    // one language alone is reported.
    for (size_t i = 0; i < ev.parameters.size(); ++i)
      if (ev.parameters[i].label != o->parameters[i].label)
        out.push_back(
            {other.event_files.at(o->event_name), other.event_lines.at(o->event_name),
             fmt::format("text event '{}': entry {} is labelled '{}' in {} but '{}' in {}",
                         ev.event_name, i, ev.parameters[i].label, ref_lang, o->parameters[i].label,
                         other_lang)});
  }
  for (const auto& x : other.events)
    if (!ref.event_files.count(x.event_name))
      out.push_back({other.event_files.at(x.event_name), other.event_lines.at(x.event_name),
                     fmt::format("text event '{}' is not in {}", x.event_name, ref_lang)});
  for (const auto& [key, text] : ref.strings)
    if (!other.strings.count(key))
      out.push_back({fmt::format("text/{}", other_lang), 0,
                     fmt::format("string '{}' has no {} translation", key, other_lang)});
  for (const auto& [key, text] : other.strings)
    if (!ref.strings.count(key))
      out.push_back({fmt::format("text/{}", other_lang), 0,
                     fmt::format("string '{}' is not in {}", key, ref_lang)});
}

}  // namespace qm
