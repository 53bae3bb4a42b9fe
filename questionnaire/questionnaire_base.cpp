/*
 * Runs a paged questionnaire. Awake hides the panel and reads the stored finished flag, then Start
 * downloads the definition and hands its text to Create, which parses it and has Init make one
 * page per question. From there NextPage and BackPage move page_number, an index into page_list,
 * while NextButtonActive records answered pages in answer_page. DataCreate gathers the answers and
 * turns to the sending page; TransmissionEnd turns to the closing page and stores the finished
 * flag. IsCreate gates the panel: IsActive does not show it until a build has set that field.
 */
#include "questionnaire/questionnaire_base.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/instantiate.h"
#include "net/request_watch.h"
#include "net/server_examination.h"
#include "persistence/save_keys.h"

namespace qm::UIQuestionnaire {

void QuestionnaireBase::Bind(QuestionnaireBase& self, Binder& b) {
  b.Ref("fixed_page", self.fixed_page);
  b.Ref("title_label", self.title_label);
  b.Ref("wording_label", self.wording_label);
  b.Ref("buttons", self.buttons);
  b.Ref("page_template", self.page_template);
  // Labels and buttons are used by position: wording_label[0] opens and [1] closes, buttons 0, 1
  // and 2 are back, next and send. That is why the counts are checked. The line is captured at
  // binding, so a report points at this component.
  b.Verify([&self, line = b.Line()](SceneCheck& check) {
    if (self.wording_label.size() != 2)
      check.Report(line, fmt::format("{}: wording_label names two labels (the first and the last "
                                     "wording), not {}",
                                     self.TypeName(), self.wording_label.size()));
    if (self.buttons.size() != 3)
      check.Report(line, fmt::format("{}: buttons names three (back, next, send), not {}",
                                     self.TypeName(), self.buttons.size()));
    if (!self.page_template)
      check.Report(line, fmt::format("{}: no page_template", self.TypeName()));
  });
}

PreferenceStore& QuestionnaireBase::Prefs() const {
  return *engine().platform().prefs;
}

// Pads to two digits: 3 gives "03" and 12 gives "12". Page names and the entries of answer_page
// share this form, so lookups compare text.
std::string QuestionnaireBase::D2(int n) {
  return fmt::format("{:02d}", n);
}

Object* QuestionnaireBase::PanelRoot() const {
  return owner().Child(0);
}

Object* QuestionnaireBase::PageContainer() const {
  Object* root = PanelRoot();
  return root ? root->Child(0) : nullptr;
}

// A number outside the list gives null, which ShowPage ignores, so callers pass page_number
// unchecked.
QuestionnairePage* QuestionnaireBase::Page(int i) const {
  return i >= 0 && static_cast<size_t>(i) < page_list.size() ? page_list[i] : nullptr;
}

namespace {

void Show(Object* o, bool on) {
  if (o) o->SetActive(on);
}
void ShowPage(QuestionnairePage* p, bool on) {
  if (p) p->owner().SetActive(on);
}

}  // namespace

// --- the panel ---

void QuestionnaireBase::IsActive(bool on) {
  if (on && (IsFlag || !IsCreate)) on = false;
  Show(PanelRoot(), on);
}

bool QuestionnaireBase::IsActive() const {
  Object* root = PanelRoot();
  return root && root->active_self();
}

void QuestionnaireBase::TitleLabel(const std::string& text) {
  if (title_label) title_label->text = text;
}
void QuestionnaireBase::IsTitleLabelActive(bool on) {
  if (title_label) title_label->owner().SetActive(on);
}
void QuestionnaireBase::FirstWordingLabel(const std::string& text) {
  if (!wording_label.empty() && wording_label[0]) wording_label[0]->text = text;
}
void QuestionnaireBase::LastWordingLabel(const std::string& text) {
  if (wording_label.size() > 1 && wording_label[1]) wording_label[1]->text = text;
}
void QuestionnaireBase::IsButtonActive(bool on) {
  // Switches the parent of the next button, so anything else under that parent comes and goes with
  // it.
  if (Object* next = Button(1)) Show(next->parent(), on);
}
void QuestionnaireBase::IsBackButtonActive(bool on) {
  Show(Button(0), on);
}
void QuestionnaireBase::IsNextButtonActive(bool on) {
  Show(Button(1), on);
}
void QuestionnaireBase::IsTransmissionActive(bool on) {
  Show(Button(2), on);
}

// --- the buttons ---

void QuestionnaireBase::NoAnswerButton() {
  // Only the stored value changes; IsFlag stays as Awake read it. The opener therefore reads the
  // store to notice a refusal made in this run.
  keys::Write(Prefs(), keys::kQuestionnaire, 1);
  IsActive(false);
}

void QuestionnaireBase::OnPageButton(const std::string& objname) {
  if (objname == "Next")
    NextPage();
  else if (objname == "Back")
    BackPage();
}

void QuestionnaireBase::NextButtonActive(bool active) {
  const std::string num = D2(page_number);
  // The first report from a page records its number and forces the button on, whatever was passed.
  // Later reports from the same page follow `active`, so clearing an answer can take the button
  // away again.
  if (std::find(answer_page.begin(), answer_page.end(), num) == answer_page.end()) {
    answer_page.push_back(num);
    active = true;
  }
  if (page_number < max_page)
    IsNextButtonActive(active);
  else
    IsTransmissionActive(active);
}

void QuestionnaireBase::NextPage() {
  ShowPage(Page(page_number), false);
  // The number stops at max_page. From 0, the page shown after building, the first call gives 1;
  // with three questions a call on page 3 stays on 3.
  page_number = std::min(page_number + 1, max_page);
  if (page_number > 1) IsBackButtonActive(true);
  IsButtonActive(true);
  ShowPage(Page(page_number), true);
  // A page answered before, reached again after going back, may move on at once without a new
  // report from its widget.
  const bool answered =
      std::find(answer_page.begin(), answer_page.end(), D2(page_number)) != answer_page.end();
  if (page_number < max_page) {
    IsNextButtonActive(answered);
  } else {
    // The last question page: the send button stands where next would, once it is answered.
    IsNextButtonActive(false);
    IsTransmissionActive(answered);
  }
}

void QuestionnaireBase::BackPage() {
  ShowPage(Page(page_number), false);
  // From page 3 this gives 2 and back stays; from page 2 it gives 1 and back goes. The invitation,
  // index 0, is not returned to.
  const int before = page_number - 1;
  page_number = std::max(before, 1);
  IsBackButtonActive(before > 1);
  // A page behind the current one was already passed with NextPage, so next is offered without
  // looking at answer_page.
  IsNextButtonActive(true);
  IsTransmissionActive(false);  // only the last question page sends
  ShowPage(Page(page_number), true);
}

std::string QuestionnaireBase::DataCreate() {
  IsBackButtonActive(false);
  IsNextButtonActive(false);
  IsTransmissionActive(false);
  std::string text;
  // Pages without an answer give empty text, so five pages with "", "a", "b", "", "" make
  // "&a&b&&&", and cutting the outer "&" leaves "a&b". An empty page between two answered ones
  // keeps its place, as in "a&&c".
  for (QuestionnairePage* p : page_list) text += (p ? p->Data() : std::string()) + "&";
  const size_t b = text.find_first_not_of('&');
  text =
      b == std::string::npos ? std::string() : text.substr(b, text.find_last_not_of('&') - b + 1);
  IsTitleLabelActive(false);
  ShowPage(Page(page_number), false);
  // The sending page is found by position, second from the end of the sorted list, and the closing
  // page is the last. Page names must keep that order.
  if (page_list.size() >= 2) ShowPage(page_list[page_list.size() - 2], true);
  return text;
}

void QuestionnaireBase::TransmissionEnd() {
  // Looked up before anything changes, so without a closing line the finished flag is not stored
  // either.
  const LineData* last = GetLineData(kLastTag);
  if (!last) {
    Debug::LogError(
        fmt::format("questionnaire: the definition has no \"{}\" line; the closing "
                    "page is not shown",
                    kLastTag));
    return;
  }
  TitleLabel(last->Question());
  LastWordingLabel(last->SubTitle());
  IsTitleLabelActive(true);
  if (page_list.size() >= 2) ShowPage(page_list[page_list.size() - 2], false);
  if (!page_list.empty()) ShowPage(page_list.back(), true);
  keys::Write(Prefs(), keys::kQuestionnaire, 1);
}

const QuestionnaireBase::LineData* QuestionnaireBase::GetLineData(std::string_view tag) const {
  return FindRecord(textdata, tag);
}

// --- building ---

void QuestionnaireBase::Awake() {
  Show(PanelRoot(), false);
  IsFlag = keys::Read(Prefs(), keys::kQuestionnaire) == 1;
  // Clearing `enabled` makes Start return at once, so a finished questionnaire is not downloaded
  // again.
  if (IsFlag) {
    enabled = false;
    return;
  }
  IsBackButtonActive(false);
  IsNextButtonActive(false);
  IsTransmissionActive(false);
  for (QuestionnairePage* p : fixed_page)
    if (p) p->parentobj = this;
}

std::string QuestionnaireBase::DefinitionUrl() const {
  const ServiceConfig* c = engine().platform().services;
  // Without service settings the root is empty and so is the URL, which Start takes as "nothing to
  // download".
  const std::string root = c ? ServerExamination::RootUrl(c->fallback_host) : std::string();
  return root.empty() ? root : root + std::string(kFolder) + std::string(kDefinitionFile);
}

Seq QuestionnaireBase::Start() {
  if (!enabled) co_return;
  Engine& e = engine();
  const std::string url = DefinitionUrl();
  std::string text;
  if (url.empty() || !e.platform().http) {
    Debug::LogWarning("questionnaire: no fallback content server is configured");
  } else {
    std::unique_ptr<HttpRequest> req = e.platform().http->Get(url);
    bool timed_out = false;
    co_await ResponceCheckForTimeOutWWW(e, *req, kTimeout, &timed_out);
    // Tested before RequestError, so a timeout is logged as such; the request is aborted before
    // `req` goes out of scope.
    if (timed_out) {
      req->Abort();
      Debug::LogWarning(fmt::format("questionnaire: {} did not answer in {:.0f} s", url, kTimeout));
    } else if (std::string error = RequestError(*req); !error.empty()) {
      Debug::LogWarning(fmt::format("questionnaire: {}: {}", url, error));
    } else {
      text = req->Body();
    }
  }
  // Each failure above leaves the text empty, as does an empty body, so they share this exit and
  // IsCreate stays false.
  if (text.empty()) {
    Debug::Log("Err!!!");
    co_return;
  }
  Create(text);
}

bool QuestionnaireBase::Create(std::string_view text) {
  IsCreate = false;
  Debug::Log("SuccessFull!!!");
  const std::string name = std::string(kFolder) + std::string(kDefinitionFile);
  Definition d = ParseDefinition(text, name);
  if (!d.error.empty()) {
    Debug::LogError("questionnaire: " + d.error);
    return false;
  }
  // The error and the off switch are handled before textdata is replaced, so neither puts partial
  // records in place.
  if (d.switched_off) {
    enabled = false;
    IsActive(false);
    return false;
  }
  textdata = std::move(d.records);
  // A definition with no switch line at all leaves switched_on false and builds nothing.
  IsCreate = d.switched_on;
  if (!IsCreate) return false;
  const LineData* title = GetLineData(kTitleTag);
  if (!title) {
    Debug::LogError(fmt::format("questionnaire: {}: no \"{}\" line", name, kTitleTag));
    IsCreate = false;
    return false;
  }
  TitleLabel(title->Question());
  FirstWordingLabel(title->SubTitle());
  Init();
  // Init returns no result; an empty page_list is how its failure shows here, and IsCreate is
  // taken back so the panel cannot open.
  if (page_list.empty()) {
    IsCreate = false;
    return false;
  }
  return true;
}

void QuestionnaireBase::Init() {
  Object* container = PageContainer();
  if (!container) {
    Debug::LogError(
        "questionnaire: the panel has no page container (its first child's first "
        "child)");
    return;
  }
  // Skips the first and last records, taken as title and closing line. Five records give i = 1 to
  // 3, pages "Page02" to "Page04", and max_page 3.
  for (size_t i = 1; i + 1 < textdata.size(); ++i) {
    const std::string name = "Page" + D2(static_cast<int>(i) + 1);
    Object* copy = page_template ? Instantiate(page_template->owner(), *container, name) : nullptr;
    auto* page = copy ? copy->Get<QuestionnairePage>() : nullptr;
    if (!page) {
      Debug::LogError(
          fmt::format("questionnaire: cannot make the page {} from the template", name));
      return;
    }
    const LineData& r = textdata[i];
    page->Init(this, r.Tag(), r.Question(), r.Answers());
    ++max_page;
  }
  // Collects the container's live pages, the copies just made and those already in the scene, so
  // both kinds take part in one order.
  if (page_list.empty()) {
    std::vector<QuestionnairePage*> pages;
    for (const auto& c : container->children())
      if (auto* p = c->destroyed() ? nullptr : c->Get<QuestionnairePage>()) pages.push_back(p);
    // Orders by name as text. The two-digit padding puts "Page09" before "Page10"; without it
    // "Page10" would come before "Page9".
    std::stable_sort(pages.begin(), pages.end(),
                     [](auto* a, auto* b) { return a->owner().name() < b->owner().name(); });
    for (QuestionnairePage* p : pages) {
      p->owner().SetActive(false);
      page_list.push_back(p);
    }
  }
  // All pages were hidden while being listed; only the first is shown again, matching page_number
  // 0.
  if (!page_list.empty()) ShowPage(page_list[0], true);
}

std::string QuestionnaireBase::Describe() const {
  return fmt::format("{} page {} of {}, answered [{}]{}", IsCreate ? "built" : "not built",
                     page_number, max_page, fmt::join(answer_page, ","),
                     IsFlag ? ", finished earlier" : "");
}

}  // namespace qm::UIQuestionnaire
