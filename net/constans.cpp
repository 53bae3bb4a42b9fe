/*
 * Turns a service configuration that may be null into plain strings, with page addresses built on
 * the root that ServerExamination::RootUrl makes from the content host.
 */
#include "net/constans.h"

#include "net/server_examination.h"

namespace qm {

std::string Constans::バンドル名(const ServiceConfig* services) {
  return services ? services->bundle : std::string();
}

std::string Constans::and_aid(const ServiceConfig* services) {
  return services ? services->and_aid : std::string();
}

std::string Constans::ios_aid(const ServiceConfig* services) {
  return services ? services->ios_aid : std::string();
}

std::string Constans::baseurl(const ServiceConfig* services) {
  return services ? ServerExamination::RootUrl(services->content_host) : std::string();
}

std::string Constans::subbaseurl(const ServiceConfig* services) {
  return services ? ServerExamination::RootUrl(services->fallback_host) : std::string();
}

std::string Constans::InstallCheck(const ServiceConfig* services) {
  const std::string root = baseurl(services);
  // Without a root the result stays empty, so a caller can test for it and does not get a bare
  // relative path such as "api/escape/installcheck.php".
  return root.empty() ? root : root + std::string(kInstallCheckPath);
}

std::string Constans::PolicyURL(const ServiceConfig* services) {
  const std::string root = baseurl(services);
  return root.empty() ? root : root + std::string(kPolicyPath);
}

}  // namespace qm
