// Peers are always verified: an HTTPS server on 127.0.0.1 with a certificate of
// its own is refused, accepted once its authority is configured, and refused
// again when the certificate names another host.
#include "platform/Log.hpp"
#include "platform/net/CurlWebClient.hpp"

#include "platform/net/NetTestSupport.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>

using namespace std::chrono_literals;
using gt::WebError;
using gt::WebResult;

namespace {

// A self-signed certificate for `ip` (its own authority) and its key, as PEM files in `dir`.
void WriteCertificate(const std::filesystem::path& dir, const char* ip) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    // X.509 versions count from zero, so 2 means version 3, the first one that can carry the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // The validity runs from a minute ago to an hour ahead, so a check made in the same second as
    // the writing already falls inside it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Gemtide test"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const std::string san = std::string("IP:") + ip;
    // A client that connects to a bare IP address compares it with the IP entries of the subject
    // alternative name, so `ip` goes there and not into the CN. CA:TRUE lets the same certificate
    // serve as the configured authority.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, san.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        ASSERT_NE(ext, nullptr);
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(ext);
    }
    // Signing comes after every field and extension is set, because the signature covers them all.
    // It returns the signature's length, or 0 on failure.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    FILE* c = std::fopen((dir / "cert.pem").c_str(), "w");
    FILE* k = std::fopen((dir / "key.pem").c_str(), "w");
    ASSERT_TRUE(c && k);
    PEM_write_X509(c, cert);
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    // Closing flushes the PEM text to disk, where HttpsServer reads it next.
    std::fclose(c);
    std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
}

// Serves one fixed document over TLS from a thread of its own for as long as the object lives. The
// PEM files must exist before construction, since the `server` member loads them in the
// initializer list.
class HttpsServer {
public:
    HttpsServer(const std::filesystem::path& dir)
        : server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str()) {
        server.Get("/doc", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secure", "text/plain");
        });
        // Binding before the thread starts settles `port`, so Url() can be used as soon as the
        // constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits for the listening thread to come up, giving up after 1000 naps of 1 ms.
        for (int i = 0; i < 1000 && !server.is_running(); ++i)
            std::this_thread::sleep_for(1ms);
    }
    ~HttpsServer() {
        // stop() makes listen_after_bind return; without it the join would wait forever.
        server.stop();
        thread.join();
    }
    std::string Url() const { return fmt::format("https://127.0.0.1:{}/doc", port); }

    httplib::SSLServer server;
    int port = 0;
    std::thread thread;
};

// Builds a new client for each call, so a changed `caFile` applies to the next fetch and no
// earlier connection is reused. The 10 s wait outlasts the test's 5 s total time-out, which leaves
// the client time to report its own error.
WebResult Fetch(const gt::WebLimits& limits, const std::string& url) {
    nettest::MainQueue main;
    gt::CurlWebClient client(limits, main.Dispatcher());
    std::optional<WebResult> got;
    gt::WebRequest req = client.GetText(url, [&](WebResult r) { got = std::move(r); });
    EXPECT_TRUE(main.RunUntil([&] { return got.has_value(); }, 10s));
    return got.value_or(WebResult{WebError::Failed, 0, "no answer", {}, {}});
}

TEST(CurlHttps, PeersAreVerifiedAgainstTheConfiguredAuthority) {
    const auto dir = std::filesystem::temp_directory_path() / fmt::format("gemtide-tls-{}", ::getpid());
    std::filesystem::create_directories(dir / "right");
    std::filesystem::create_directories(dir / "wrong");
    WriteCertificate(dir / "right", "127.0.0.1");
    WriteCertificate(dir / "wrong", "10.1.2.3");
    auto old = gt::SetLogSink([](gt::LogKind, std::string_view) {});

    gt::WebLimits limits;
    limits.connectTimeout = 2s;
    limits.totalTimeout = 5s;
    {
        HttpsServer https(dir / "right");
        // The system's authorities do not know this certificate.
        const WebResult unknown = Fetch(limits, https.Url());
        EXPECT_EQ(unknown.error, WebError::Tls) << unknown.detail;
        EXPECT_TRUE(unknown.body.empty());

        // Only the authority changes between the two fetches; server and certificate stay the
        // same, so the different outcome comes from `caFile`.
        limits.caFile = (dir / "right" / "cert.pem").string();
        const WebResult trusted = Fetch(limits, https.Url());
        EXPECT_TRUE(trusted.Ok()) << trusted.detail;
        EXPECT_EQ(trusted.body, "secure");
    }
    {
        // Trusted authority, but the certificate is for another address.
        HttpsServer https(dir / "wrong");
        limits.caFile = (dir / "wrong" / "cert.pem").string();
        const WebResult misnamed = Fetch(limits, https.Url());
        EXPECT_EQ(misnamed.error, WebError::Tls) << misnamed.detail;
    }
    gt::SetLogSink(old);
    std::filesystem::remove_all(dir);
}

} // namespace
