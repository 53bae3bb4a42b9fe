/*
 * Funnels the log calls through Emit, which hands a line to the sink, if one is set, and then
 * writes it to stderr; only Log checks the verbose flag first.
 */
#include "engine/debug.h"

#include <cstdio>

namespace qm {
namespace {
bool g_verbose = false;
Debug::Sink g_sink = nullptr;

void Emit(std::string_view level, std::string_view text) {
  if (g_sink) g_sink(level, text);
  // A string_view need not end in a zero byte, so its length is passed along.
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(level.size()), level.data(),
               static_cast<int>(text.size()), text.data());
}
}  // namespace

void Debug::SetVerbose(bool on) {
  g_verbose = on;
}
bool Debug::Verbose() {
  return g_verbose;
}
void Debug::SetSink(Sink sink) {
  g_sink = sink;
}

void Debug::Log(std::string_view text) {
  if (g_verbose) Emit("log", text);
}
void Debug::LogWarning(std::string_view text) {
  Emit("warning", text);
}
void Debug::LogError(std::string_view text) {
  Emit("error", text);
}
void Debug::LogException(std::string_view what) {
  Emit("exception", what);
}

}  // namespace qm
