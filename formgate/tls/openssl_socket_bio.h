// An OpenSSL BIO over a socket descriptor that sends with MSG_NOSIGNAL, so that a server that
// goes away mid-write breaks the session instead of killing the process with SIGPIPE. The BIO
// never closes the descriptor.
#pragma once

#include <openssl/bio.h>

namespace tls {

// A new BIO on `fd`, or null when OpenSSL cannot make one.
BIO* NewSocketBio(int fd);

}  // namespace tls
