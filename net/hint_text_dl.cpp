#include "net/hint_text_dl.h"

#include <fmt/format.h>

#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/scene.h"
#include "platform/files.h"

namespace qm {

namespace {
constexpr std::string_view kFullwidthEquals = "\xEF\xBC\x9D";  // U+FF1D

std::string D2(int n) {
  return fmt::format("{:02d}", n);
}

struct Piece {
  std::string_view text;
  int line = 1;  // the line of the file the piece starts on
};

// Cuts `text` at every occurrence of any separator, keeping empty pieces.
std::vector<Piece> SplitAny(std::string_view text, const std::vector<std::string>& seps) {
  std::vector<Piece> out;
  size_t start = 0, i = 0;
  int line = 1, start_line = 1;
  while (i <= text.size()) {
    size_t hit = 0;
    for (const auto& s : seps)
      if (!s.empty() && text.substr(i, s.size()) == s) {
        hit = s.size();
        break;
      }
    if (hit) {
      out.push_back({text.substr(start, i - start), start_line});
      for (size_t k = i; k < i + hit; ++k) line += text[k] == '\n';
      i += hit;
      start = i;
      start_line = line;
    } else if (i == text.size()) {
      out.push_back({text.substr(start), start_line});
      break;
    } else {
      line += text[i] == '\n';
      ++i;
    }
  }
  return out;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size())
    s.replace(p, from.size(), to);
}
}  // namespace

void HintTextDL::Bind(HintTextDL& self, Binder& b) {
  b.Field("splittags", self.splittags);
}

Seq HintTextDL::Init(int stage_id, std::vector<std::string> paths) {
  stageid = stage_id;
  co_await TextDL(std::move(paths));
}

Seq HintTextDL::TextDL(std::vector<std::string> paths) {
  for (const auto& path : paths) {
    Debug::Log("ヒントDL === Android");
    const Files* files = engine().platform().files;
    if (!files) {
      Debug::LogError("hint file \"" + path + "\": no data folder");
      continue;
    }
    // Reading is done in the background on a phone; here the file is small and local, and the
    // sequence still yields one frame like an asynchronous read would.
    const auto file = files->DataFolder() / "hint" / (path + ".txt");
    auto text = ReadText(file);
    co_await NextFrame{};
    if (!text) {
      Debug::LogWarning("hint file " + file.string() +
                        " cannot be read; its entries read \"None\"");
      continue;
    }
    DataDeserialize(*text, file.string());
  }
}

void HintTextDL::DataDeserialize(std::string_view dldata) {
  DataDeserialize(dldata, "hint text");
}

void HintTextDL::DataDeserialize(std::string_view dldata, std::string_view source) {
  if (dldata.size() > kMaxFileBytes) {
    Debug::LogError(fmt::format("{}: {} bytes, more than the {} a hint file may hold; not read",
                                source, dldata.size(), kMaxFileBytes));
    return;
  }
  // Files saved with Windows line ends read like the others: "\r\n" counts as one line feed.
  std::string text(dldata);
  if (text.find("\r\n") != std::string::npos) ReplaceAll(text, "\r\n", "\n");
  // A leading byte-order mark is not part of the first key.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  const std::vector<Piece> pieces = SplitAny(text, splittags);
  for (size_t n = 0; n < pieces.size(); ++n) {
    const std::string_view piece = pieces[n].text;
    if (piece.empty()) {
      // A blank line, or the end of a file whose last line has its line end: nothing to store.
      continue;
    }
    if (piece == "/") {
      Debug::LogError(
          fmt::format("{}:{}: a lone \"/\" is neither a comment (\"//\") nor an entry; skipped",
                      source, pieces[n].line));
      continue;
    }
    if (piece.size() >= 2 && piece[0] == '/' && piece[1] == '/') continue;
    std::string key = "hint_" + D2(stageid);
    std::string value = "None";
    const size_t eq = piece.find(kFullwidthEquals);
    if (eq != std::string::npos) {
      key.clear();
      for (char c : piece.substr(0, eq))
        if (c != '\r' && c != '\n') key += c;
      std::string rest(piece.substr(eq + kFullwidthEquals.size()));
      if (size_t eq2 = rest.find(kFullwidthEquals); eq2 != std::string::npos) rest.resize(eq2);
      while (!rest.empty() && rest.back() == '\n') rest.pop_back();
      ReplaceAll(rest, "0x0A", "\n");
      value = std::move(rest);
    } else {
      Debug::LogError(
          fmt::format("{}:{}: no \"\xEF\xBC\x9D\" between key and value; \"{}\" reads \"None\"",
                      source, pieces[n].line, key));
    }
    datas[key] = std::move(value);
  }
}

std::string HintTextDL::GetData(std::string_view subkey, int subindex) const {
  auto it = datas.find(std::string(subkey) + "_" + D2(subindex));
  return it == datas.end() ? std::string("None") : it->second;
}

void HintTextDL::DataDebugLog() const {
  Debug::Log("hint text load ok");
}

}  // namespace qm
