// The reference server's own TLS identity: a self-signed CA and a server certificate for
// 127.0.0.1/localhost signed by it, made once into the state folder and reused after.
#pragma once

#include <filesystem>

namespace qm::server {

struct CertPaths {
  std::filesystem::path ca_cert;
  std::filesystem::path server_cert;
  std::filesystem::path server_key;
};

// Makes the files under `state_dir` when any is missing; throws std::runtime_error naming the
// file on failure.
CertPaths EnsureCertificates(const std::filesystem::path& state_dir);

}  // namespace qm::server
