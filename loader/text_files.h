// Reading one language's text files (content/text/<lang>/*.yaml): text events under `events:`
// and string-table entries under `strings:`. Owns only the parsing and its checks; the
// ContentLibrary keeps the results.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "loader/problems.h"
#include "loader/text_events.h"
#include "loader/value.h"

namespace qm {

// What one text entry may hold. Real texts stay far below these; an entry past one is refused at
// load with a problem naming its file and line.
inline constexpr size_t kMaxTextChars = 4000;        // characters of a text or a string
inline constexpr size_t kMaxTextTags = 16;           // tags of an entry
inline constexpr size_t kMaxTagBytes = 200;          // a tag's target or code
inline constexpr size_t kMaxShownTextBytes = 65536;  // the text with its tags put in

// Why `text` cannot be shown, or empty when it can: longer than `max_chars` characters, or holding
// a control character (a NUL would cut what is drawn; only line feeds and tabs mean something in a
// text). The reason reads after "the text ...".
std::string TextFault(std::string_view text, size_t max_chars = kMaxTextChars);

struct LanguageTexts {
  std::vector<TextEvent> events;
  std::map<std::string, std::string, std::less<>> strings;
  std::map<std::string, std::string, std::less<>> event_files;  // event name -> file
  std::map<std::string, int, std::less<>> event_lines;
};

// Parses one text file's content into `into`; `file` is the content-relative name.
void ParseTextFile(const Value& root, const std::string& file, LanguageTexts& into, Problems& out);
// Reads every *.yaml of `content_dir`/text/`lang` in name order. A missing folder is a problem.
LanguageTexts LoadLanguage(const std::filesystem::path& content_dir, const std::string& lang,
                           Problems& out);
// Reports what a translation lacks or shapes differently from the reference language: missing
// events or string keys, and events whose End entries fall elsewhere (stages address entries by
// index).
void CompareLanguages(const LanguageTexts& ref, const std::string& ref_lang,
                      const LanguageTexts& other, const std::string& other_lang, Problems& out);

}  // namespace qm
