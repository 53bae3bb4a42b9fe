/*
 * Builds a two-level TLS identity with OpenSSL and keeps it as PEM files: a self-signed CA and a
 * server certificate that this CA signs. EnsureCertificates returns early when the files exist;
 * otherwise it makes both key pairs, fills the certificates through NewCert and AddExt, signs them
 * and writes them out. The CA's private key is not written, so it is gone when the call ends and a
 * later run cannot sign with the old CA.
 */
#include "server/certs.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace qm::server {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("certificate setup failed: " + what);
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  Check(key != nullptr, "EC key generation");
  return key;
}

// The context gives OpenSSL the subject and issuer that some values are computed from: "hash"
// digests the subject's public key, so the key must be set first, as NewCert does. X509_add_ext
// stores a copy, hence the free here.
void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, std::string("extension ") + value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// The result has no issuer and no signature. The caller sets the issuer, adds the extensions and
// signs last, because the signature covers all of these.
CertPtr NewCert(EVP_PKEY* key, const char* common_name, long serial) {
  CertPtr cert(X509_new(), &X509_free);
  Check(cert != nullptr, "X509_new");
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour back lets a client whose clock runs slightly behind accept a new certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return cert;
}

void WritePem(const std::filesystem::path& path, auto writer) {
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr, "cannot write " + path.string());
  const bool ok = writer(f) == 1;
  std::fclose(f);
  Check(ok, "cannot write " + path.string());
}

}  // namespace

CertPaths EnsureCertificates(const std::filesystem::path& state_dir) {
  std::filesystem::create_directories(state_dir);
  CertPaths paths{state_dir / "ca.pem", state_dir / "server.pem", state_dir / "server.key"};
  // One missing file remakes all three, CA included, so clients that trusted the old ca.pem must
  // load the new one.
  if (std::filesystem::exists(paths.ca_cert) && std::filesystem::exists(paths.server_cert) &&
      std::filesystem::exists(paths.server_key)) {
    return paths;
  }

  KeyPtr ca_key = NewKey();
  CertPtr ca = NewCert(ca_key.get(), "Quenmora test CA", 1);
  X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
  AddExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExt(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  Check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "signing the CA");

  KeyPtr key = NewKey();
  CertPtr cert = NewCert(key.get(), "127.0.0.1", 2);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.get()));
  AddExt(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  // Clients compare the host they dialled with these entries; an address needs the IP form, a name
  // the DNS form.
  AddExt(cert.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  AddExt(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  Check(X509_sign(cert.get(), ca_key.get(), EVP_sha256()) > 0, "signing the server certificate");

  WritePem(paths.ca_cert, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
  WritePem(paths.server_cert, [&](FILE* f) { return PEM_write_X509(f, cert.get()); });
  WritePem(paths.server_key, [&](FILE* f) {
    return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  return paths;
}

}  // namespace qm::server
