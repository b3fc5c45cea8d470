/*
 * Runs the client side of a TLS handshake on a socket the caller has connected and turns it into a
 * session that sends and reads through OpenSSL. StartClientSession takes a context, shared from a
 * ClientContext or built for this call, and configures a connection on it. While SSL_connect runs,
 * the report hangs on the connection as app data, which is how NoteCertificate reaches it from
 * inside OpenSSL's verification. On success the context and connection move into an
 * OpenSslSession; on failure the report says why. OpenSSL's error queue belongs to the thread, so
 * it is emptied around these operations to keep an old entry from being taken for a new error.
 */
#include "formgate/tls/tls_client.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "formgate/tls/openssl_socket_bio.h"

namespace tls {
namespace {

struct ContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
// SSL_free also releases the BIO handed over by SSL_set_bio, so the BIO needs no owner of its own.
struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using UniqueContext = std::unique_ptr<SSL_CTX, ContextFree>;
using UniqueSsl = std::unique_ptr<SSL, SslFree>;

// The oldest error OpenSSL queued in this thread, in words; the queue is emptied.
std::string QueuedError(const char* fallback) {
    // Taken before the queue is cleared; zero means nothing was queued, and then the fallback text
    // stands.
    unsigned long code = ERR_get_error();
    std::string reason = fallback;
    if (code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        reason = text;
    }
    ERR_clear_error();
    return reason;
}

void Fail(HandshakeReport& report, HandshakeFailure failure, std::string reason) {
    report.failure = failure;
    report.reason = std::move(reason);
}

std::string NameText(const X509_NAME* name) {
    BIO* out = BIO_new(BIO_s_mem());
    if (out == nullptr) return {};
    // With ESC_MSB taken out of the one-line format, bytes above 127 are written as they are
    // instead of as backslash escapes.
    X509_NAME_print_ex(out, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    long length = BIO_get_mem_data(out, &data);
    // The data pointer leads into the BIO's own memory, so the text is copied out before BIO_free.
    std::string text(data, static_cast<std::size_t>(length > 0 ? length : 0));
    BIO_free(out);
    return text;
}

std::string TimeText(const ASN1_TIME* time) {
    BIO* out = BIO_new(BIO_s_mem());
    if (out == nullptr) return {};
    ASN1_TIME_print(out, time);
    char* data = nullptr;
    long length = BIO_get_mem_data(out, &data);
    std::string text(data, static_cast<std::size_t>(length > 0 ? length : 0));
    BIO_free(out);
    return text;
}

void DescribeCertificate(const X509* certificate, PeerCertificate& described) {
    described.subject = NameText(X509_get_subject_name(certificate));
    described.issuer = NameText(X509_get_issuer_name(certificate));
    described.notAfter = TimeText(X509_get0_notAfter(certificate));
}

// Notes the server's own certificate while OpenSSL checks it, so that a certificate that fails
// can still be named; OpenSSL's verdict stands as it is.
int NoteCertificate(int verdict, X509_STORE_CTX* store) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* report = ssl != nullptr ? static_cast<HandshakeReport*>(SSL_get_app_data(ssl)) : nullptr;
    const X509* leaf = X509_STORE_CTX_get0_cert(store);
    // OpenSSL may call this several times for one chain; once the subject is filled, later calls
    // leave the description alone.
    if (report != nullptr && leaf != nullptr && report->certificate.subject.empty()) {
        DescribeCertificate(leaf, report->certificate);
    }
    return verdict;
}

void DescribeSession(const SSL* ssl, HandshakeReport& report) {
    report.protocol = SSL_get_version(ssl);
    const char* cipher = SSL_get_cipher_name(ssl);
    report.cipher = cipher != nullptr ? cipher : "";
}

bool IsAddressLiteral(const std::string& host) {
    unsigned char bytes[16];
    return inet_pton(AF_INET, host.c_str(), bytes) == 1 || inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

UniqueContext MakeContext(const ClientOptions& options, HandshakeReport& report) {
    UniqueContext context(SSL_CTX_new(TLS_client_method()));
    if (!context) {
        Fail(report, HandshakeFailure::kHandshake, QueuedError("no TLS context"));
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
    // An end of the connection without close_notify reads as a closed connection; the reply
    // reader takes that as a negative reply, so nothing truncated is ever taken for a success.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // OpenSSL reports success for the default paths even when nothing exists there, so an absent
    // system store shows up later, as a certificate that does not verify.
    bool loaded = options.caFile.empty() ? SSL_CTX_set_default_verify_paths(context.get()) == 1
                                         : SSL_CTX_load_verify_file(context.get(), options.caFile.c_str()) == 1;
    if (!loaded) {
        Fail(report, HandshakeFailure::kCaFile, QueuedError("no certificates in it"));
        return nullptr;
    }
    return context;
}

}  // namespace

// Defined here so that the header needs no OpenSSL type; the destructor below is defaulted in this
// file because unique_ptr needs the complete State to delete it.
struct ClientContext::State {
    UniqueContext context;
};

ClientContext::ClientContext(std::unique_ptr<State> state) : state_(std::move(state)) {}
ClientContext::~ClientContext() = default;

std::unique_ptr<ClientContext> ClientContext::Make(const std::string& caFile, std::string& error) {
    HandshakeReport report;
    // MakeContext reads only caFile, so the host stays empty and is given for each session later.
    UniqueContext context = MakeContext({"", caFile, nullptr}, report);
    if (!context) {
        error = report.reason;
        return nullptr;
    }
    return std::unique_ptr<ClientContext>(new ClientContext(std::make_unique<State>(State{std::move(context)})));
}

namespace {

// A context of the caller's, shared: the session keeps its own reference to it.
UniqueContext Shared(const ClientContext& kept) {
    SSL_CTX* context = kept.Get().context.get();
    // The returned owner will free one reference when its session ends; without this increment
    // that would take away the reference the ClientContext holds.
    SSL_CTX_up_ref(context);
    return UniqueContext(context);
}

class OpenSslSession final : public ClientSession {
public:
    OpenSslSession(UniqueContext context, UniqueSsl ssl) : context_(std::move(context)), ssl_(std::move(ssl)) {}

    bool Send(const char* bytes, std::size_t count) override {
        while (count > 0) {
            std::size_t written = 0;
            if (SSL_write_ex(ssl_.get(), bytes, count, &written) != 1) {
                ERR_clear_error();
                return false;
            }
            bytes += written;
            count -= written;
        }
        return true;
    }
    int PeekByte(char* byte) override { return Read(byte, SSL_peek_ex); }
    int ReceiveByte(char* byte) override { return Read(byte, SSL_read_ex); }
    void Close() override {
        // Called once, this sends close_notify without waiting for the server's own.
        SSL_shutdown(ssl_.get());
        ERR_clear_error();
    }

private:
    // Peeking and receiving differ only in the OpenSSL function passed in. SSL_get_error looks at
    // the error queue, so it has to come before the queue is cleared. Because the context ignores
    // an unexpected end of the stream, a connection dropped without close_notify also gives 0
    // here, not -1.
    int Read(char* byte, int (*read)(SSL*, void*, std::size_t, std::size_t*)) {
        std::size_t got = 0;
        if (read(ssl_.get(), byte, 1, &got) == 1) return 1;
        int error = SSL_get_error(ssl_.get(), 0);
        ERR_clear_error();
        return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
    }

    UniqueContext context_;
    UniqueSsl ssl_;
};

}  // namespace

std::unique_ptr<ClientSession> StartClientSession(int fd, const ClientOptions& options, HandshakeReport& report) {
    // NoteCertificate fills only an empty description, so a report used for an earlier handshake
    // would otherwise keep that server's certificate.
    report = {};
    ERR_clear_error();
    UniqueContext context = options.context != nullptr ? Shared(*options.context) : MakeContext(options, report);
    if (!context) return nullptr;
    UniqueSsl ssl(SSL_new(context.get()));
    BIO* bio = ssl ? NewSocketBio(fd) : nullptr;
    if (bio == nullptr) {
        Fail(report, HandshakeFailure::kHandshake, QueuedError("no TLS session"));
        return nullptr;
    }
    // The connection takes over the single BIO reference for both reading and writing.
    SSL_set_bio(ssl.get(), bio, bio);
    SSL_set_app_data(ssl.get(), &report);
    SSL_set_verify(ssl.get(), SSL_VERIFY_PEER, NoteCertificate);
    // Without a host to check, OpenSSL would accept a trusted certificate for any name. An
    // address is checked against the certificate's addresses and is never sent as SNI. A name
    // counts only from subjectAltName: the subject's CN is no statement of the names it serves.
    SSL_set_hostflags(ssl.get(), X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
    bool named = IsAddressLiteral(options.host)
                     ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), options.host.c_str()) == 1
                     : SSL_set1_host(ssl.get(), options.host.c_str()) == 1 &&
                           SSL_set_tlsext_host_name(ssl.get(), options.host.c_str()) == 1;
    if (!named) {
        Fail(report, HandshakeFailure::kHandshake, QueuedError("the host name cannot be checked"));
        return nullptr;
    }
    bool connected = SSL_connect(ssl.get()) == 1;
    // The report is the caller's and may be gone while the session lives on, so the connection
    // must not keep a pointer to it.
    SSL_set_app_data(ssl.get(), nullptr);
    if (connected) {
        DescribeSession(ssl.get(), report);
        ERR_clear_error();
        return std::make_unique<OpenSslSession>(std::move(context), std::move(ssl));
    }
    // A rejected certificate ends the handshake and leaves its cause in the verify result, which
    // therefore decides before the queued error does. An expired certificate gives kUntrusted; a
    // server without TLS 1.2 leaves X509_V_OK and gives kHandshake with the queued words.
    // QueuedError runs in every case, as it also empties the queue.
    long verify = SSL_get_verify_result(ssl.get());
    std::string reason = QueuedError("the connection was closed during the handshake");
    if (verify == X509_V_ERR_HOSTNAME_MISMATCH || verify == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        report.failure = HandshakeFailure::kOtherName;
        report.reason = X509_verify_cert_error_string(verify);
    } else if (verify != X509_V_OK) {
        report.failure = HandshakeFailure::kUntrusted;
        report.reason = X509_verify_cert_error_string(verify);
    } else {
        report.failure = HandshakeFailure::kHandshake;
        report.reason = reason;
    }
    return nullptr;
}

}  // namespace tls
