/*
 * Gives OpenSSL write, read and control callbacks over a plain descriptor, which travels in the
 * BIO's data pointer. NewSocketBio gets the one shared method table from Method, stores the
 * descriptor and marks the BIO ready. The end of the stream is kept as a flag on the BIO: ReadSome
 * sets it and Control reports it.
 */
#include "formgate/tls/openssl_socket_bio.h"

#include <cerrno>
#include <sys/socket.h>

namespace tls {
namespace {

int Descriptor(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

int WriteSome(BIO* bio, const char* bytes, size_t count, size_t* written) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        ssize_t sent = send(Descriptor(bio), bytes, count, MSG_NOSIGNAL);
        if (sent >= 0) {
            *written = static_cast<size_t>(sent);
            return 1;
        }
        // A signal merely interrupts the call, so it is repeated; another error returns 0 without
        // a retry flag, which OpenSSL takes as final.
        if (errno != EINTR) return 0;
    }
}

int ReadSome(BIO* bio, char* bytes, size_t count, size_t* got) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        ssize_t received = recv(Descriptor(bio), bytes, count, 0);
        if (received > 0) {
            *got = static_cast<size_t>(received);
            return 1;
        }
        if (received == 0) {
            // Both the end of the stream and an error return 0; OpenSSL tells them apart by asking
            // Control for this flag.
            BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
            return 0;
        }
        if (errno != EINTR) return 0;
    }
}

long Control(BIO* bio, int command, long, void*) {
    switch (command) {
        case BIO_CTRL_FLUSH:
            return 1;
        case BIO_CTRL_EOF:
            return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
        default:
            return 0;
    }
}

BIO_METHOD* Method() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "formgate socket");
        if (made != nullptr) {
            BIO_meth_set_write_ex(made, WriteSome);
            BIO_meth_set_read_ex(made, ReadSome);
            BIO_meth_set_ctrl(made, Control);
        }
        return made;
    }();
    return method;
}

}  // namespace

BIO* NewSocketBio(int fd) {
    BIO_METHOD* method = Method();
    BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
    if (bio == nullptr) return nullptr;
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    // OpenSSL refuses to read or write through a BIO whose init mark is not set.
    BIO_set_init(bio, 1);
    return bio;
}

}  // namespace tls
