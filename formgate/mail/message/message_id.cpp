#include "formgate/mail/message/message_id.h"

#include <cerrno>
#include <random>
#include <sys/random.h>

namespace {

constexpr std::size_t kRandomBytes = 16;

// Letters, digits, '-' and '.' between labels: what a domain of a Message-ID may hold here.
bool IsPlainDomain(std::string_view domain) {
    if (domain.empty() || domain.front() == '.' || domain.back() == '.') return false;
    char previous = 0;
    for (char c : domain) {
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '-' && c != '.') return false;
        if (c == '.' && previous == '.') return false;
        previous = c;
    }
    return true;
}

void FillRandom(unsigned char* bytes, std::size_t count) {
    std::size_t filled = 0;
    while (filled < count) {
        ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            break;
        }
    }
    // Without getrandom (an old kernel) the C++ library's source still reads the kernel's pool.
    std::random_device device;
    for (; filled < count; ++filled) bytes[filled] = static_cast<unsigned char>(device());
}

}  // namespace

bool IsFullDomain(std::string_view domain) {
    return IsPlainDomain(domain) && domain.find('.') != std::string_view::npos;
}

std::string FullDomainOf(std::string_view address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string_view::npos || !IsFullDomain(address.substr(at + 1))) return {};
    return std::string(address.substr(at + 1));
}

std::string MessageIdDomain(std::string_view mailFrom, std::string_view fullHostName) {
    std::string domain = FullDomainOf(mailFrom);
    if (domain.empty() && IsFullDomain(fullHostName)) domain = fullHostName;
    return domain.empty() ? "localhost" : domain;
}

std::string MakeMessageId(std::string_view domain) {
    static const char kHex[] = "0123456789abcdef";
    unsigned char bytes[kRandomBytes];
    FillRandom(bytes, sizeof bytes);
    std::string id = "<";
    for (unsigned char byte : bytes) {
        id += kHex[byte >> 4];
        id += kHex[byte & 15];
    }
    id += '@';
    id += domain;
    id += '>';
    return id;
}
