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

// Cuts `text` at every occurrence of any separator, keeping empty pieces.
std::vector<std::string> SplitAny(std::string_view text, const std::vector<std::string>& seps) {
  std::vector<std::string> out;
  size_t start = 0, i = 0;
  while (i <= text.size()) {
    size_t hit = 0;
    for (const auto& s : seps)
      if (!s.empty() && text.substr(i, s.size()) == s) {
        hit = s.size();
        break;
      }
    if (hit) {
      out.emplace_back(text.substr(start, i - start));
      i += hit;
      start = i;
    } else if (i == text.size()) {
      out.emplace_back(text.substr(start));
      break;
    } else {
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
    DataDeserialize(*text);
  }
}

void HintTextDL::DataDeserialize(std::string_view dldata) {
  for (const auto& piece : SplitAny(dldata, splittags)) {
    if (piece.empty() || piece == "/") {
      // Too short to test for the comment mark: the rest of this file is not read.
      Debug::LogError("hint text: an empty entry ends the file's entries");
      return;
    }
    if (piece.size() >= 2 && piece[0] == '/' && piece[1] == '/') continue;
    std::string key = "hint_" + D2(stageid);
    std::string value = "None";
    const size_t eq = piece.find(kFullwidthEquals);
    if (eq != std::string::npos) {
      key.clear();
      for (char c : piece.substr(0, eq))
        if (c != '\r' && c != '\n') key += c;
      std::string rest = piece.substr(eq + kFullwidthEquals.size());
      if (size_t eq2 = rest.find(kFullwidthEquals); eq2 != std::string::npos) rest.resize(eq2);
      while (!rest.empty() && rest.back() == '\n') rest.pop_back();
      ReplaceAll(rest, "0x0A", "\n");
      value = std::move(rest);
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
