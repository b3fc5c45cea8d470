/*
 * Picks the name for HELO or EHLO from several sources, the first usable one winning; the socket
 * is asked only when GreetingName finds none.
 */
#include "formgate/mail/smtp/greeting_name.h"

#include <sys/socket.h>

#include "formgate/base/mail_job.h"
#include "formgate/mail/message/message_id.h"

std::string AddressLiteral(const platform::IpAddress& address) {
    return (address.family == AF_INET6 ? "[IPv6:" : "[") + address.Text() + "]";
}

std::string GreetingName(const MailJob& job, std::string_view fullHostName) {
    if (!job.heloName.empty()) return job.heloName;
    if (IsFullDomain(fullHostName)) return std::string(fullHostName);
    return FullDomainOf(job.mailFrom);
}

std::string GreetingNameFor(const MailJob& job, std::string_view fullHostName, const platform::TcpSocket& socket) {
    std::string name = GreetingName(job, fullHostName);
    platform::IpAddress local;
    // If the local address cannot be read either, the name stays empty.
    if (name.empty() && socket.LocalAddress(&local)) name = AddressLiteral(local);
    return name;
}
