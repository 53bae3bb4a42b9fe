// The set of outside services one run of the game uses. The app fills it with implementations
// from backends/ (headless or windowed); game logic only sees these interfaces.
#pragma once

#include "platform/ad_mediation.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/frame_capture.h"
#include "platform/host.h"
#include "platform/http.h"
#include "platform/prefs.h"
#include "platform/renderer.h"
#include "platform/service_config.h"
#include "platform/sound_backend.h"
#include "platform/text_input.h"
#include "platform/video.h"
#include "platform/webview.h"

namespace qm {

struct Platform {
  Audio* audio = nullptr;
  // The sound manager's channels and packages; null: it plays on recording channels (tests).
  SoundBackendProvider* sound_backend = nullptr;
  PreferenceStore* prefs = nullptr;
  Files* files = nullptr;
  Host* host = nullptr;
  Http* http = nullptr;
  // The ad mediation SDK, the attribution SDK and the tracking-consent step; null: no ads.
  AdMediation* ad_mediation = nullptr;
  Attribution* attribution = nullptr;
  TrackingConsent* tracking = nullptr;
  WebViews* webviews = nullptr;             // null: no web pages are shown
  VideoDecoder* video = nullptr;            // null: video objects show nothing
  Renderer* renderer = nullptr;             // null when nothing is drawn (headless)
  FrameCapture* frame_capture = nullptr;    // null: the frame's pixels cannot be read
  TextInput* text_input = nullptr;          // null: text fields take no focus
  const ServiceConfig* services = nullptr;  // null: no servers configured (nothing is sent)
};

}  // namespace qm
