// The remaining headless services: folders on disk, host facts with overrides and a record of
// opened addresses (handed on to the browser when a window asks), an HTTP client with no
// network, and a web view that only records.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/http.h"
#include "platform/webview.h"

namespace qm {

class DiskFiles : public Files {
 public:
  DiskFiles(std::filesystem::path private_dir, std::filesystem::path cache_dir,
            std::filesystem::path data_dir)
      : private_(std::move(private_dir)),
        cache_(std::move(cache_dir)),
        data_(std::move(data_dir)) {}
  std::filesystem::path PrivateFolder() const override { return private_; }
  std::filesystem::path CacheFolder() const override { return cache_; }
  std::filesystem::path DataFolder() const override { return data_; }

 private:
  std::filesystem::path private_, cache_, data_;
};

class HeadlessHost : public Host {
 public:
  const HostFacts& Facts() const override { return facts_; }
  HostFacts& MutableFacts() override { return facts_; }
  void OpenUrl(std::string_view url) override {
    opened.emplace_back(url);
    if (open_in_browser) open_in_browser(url);
  }
  std::vector<std::string> opened;
  // Set by a front end that can hand an address to the system's browser (a window being played).
  std::function<void(std::string_view url)> open_in_browser;

 private:
  HostFacts facts_;
};

// Every request fails at once as if the network were down.
class OfflineHttp : public Http {
 public:
  using Http::Get;
  using Http::Post;
  std::unique_ptr<HttpRequest> Get(const std::string& url) override;
  std::unique_ptr<HttpRequest> Post(const std::string& url, const FormFields& form) override;
  std::vector<std::string> requested;
};

// Web views that record what they are asked and load nothing: every page finishes at once
// with status 200 as it is asked for.
class RecordingWebView : public WebView {
 public:
  void Attach(const ScreenRect& r) override { rect = r; }
  void Load(const std::string& url) override {
    url_ = url;
    page_started.Raise(url);
    page_finished.Raise(200, url);
  }
  void StopLoading() override {}
  void Show(float) override { shown_ = true; }
  void Hide() override { shown_ = false; }
  bool Shown() const override { return shown_; }
  const std::string& url() const override { return url_; }
  ScreenRect rect;

 private:
  std::string url_;
  bool shown_ = false;
};

class RecordingWebViews : public WebViews {
 public:
  std::unique_ptr<WebView> Create() override { return std::make_unique<RecordingWebView>(); }
};

}  // namespace qm
