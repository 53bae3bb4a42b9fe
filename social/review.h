// The review menu's component: the store page for a review (and the mark that it was offered),
// the pre-addressed report mail and the maker's Twitter page. The addresses come from the service
// configuration when the component is created; what is opened passes the host's address rule.
#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"
#include "loader/binder.h"

namespace qm {

class Review : public Component {
 public:
  static constexpr std::string_view kTypeName = "Review";
  // The report mail's subject before it is encoded.
  static constexpr std::string_view kReportTitle = "クエンモラ：不具合報告";

  std::string twitter_url;  // the maker's Twitter page
  // The store page of the platform the game runs on (this build: Android), for "Review" and
  // "Pelto" alike.
  std::string review_url;
  std::string pelto_url;  // the Android store page (kept; nothing reads it)
  std::string email = "None";
  std::string subject;

  static void Bind(Review&, Binder&) {}
  std::string_view TypeName() const override { return kTypeName; }
  std::string Describe() const override;
  // The fields from the service configuration, and the subject.
  void Awake() override;

  // The title form-encoded, every "+" as "%20", then "ver" + the OS + "_" + the version number
  // ("...verandroid_100").
  static std::string BuildSubject();
  // "mailto:" + email + "?subject=" + subject.
  std::string ReportAddress() const;

  // "Review": "ReviewFin" = 1 (once), then review_url; "Report": the report mail; "Twitter":
  // twitter_url; "Pelto": review_url; any other key: nothing.
  void ReviewAction(std::string_view menu);
  void PreReview() { ReviewAction("Review"); }
  void PreReport() { ReviewAction("Report"); }
  void PreTwitter() { ReviewAction("Twitter"); }
  void PrePelto() { ReviewAction("Pelto"); }

 private:
  // Hands `url` to the host if it is an address of the allowed kind; logs why not otherwise.
  void Open(const std::string& url, bool mail, std::string_view what) const;
};

}  // namespace qm
