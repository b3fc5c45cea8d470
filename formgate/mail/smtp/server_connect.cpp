/*
 * Turns the host setting into addresses and connects to the first one that accepts.
 * ConnectToAddresses tries the list from ServerAddresses in order and shares one budget of polls
 * among its entries, which AwaitConnect spends. Connecting does not block, so a stop request can
 * end the wait; the socket is made blocking again before it is handed back.
 */
#include "formgate/mail/smtp/server_connect.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/mail/smtp/mail_timing.h"
#include "formgate/mail/smtp/socket_connection.h"
#include "formgate/mail/message/worker_exit.h"

namespace {

// Polls a started connect without waiting, between short sleeps, at most `polls` times.
platform::ConnectState AwaitConnect(SocketConnection& connection, int polls, std::chrono::milliseconds pollStep,
                                    int& used) {
    platform::TcpSocket& socket = connection.Socket();
    for (used = 1; used <= polls; ++used) {
        platform::ConnectState state = socket.PollConnect();
        if (state != platform::ConnectState::kPending) return state;
        if (!connection.Stop().SleepFor(pollStep)) EndWorker(kWorkerStopped);
    }
    // The loop leaves used at polls + 1, which would overdraw the caller's budget by one.
    used = polls;
    // A connect that is still pending has no error of its own; this one lets ConnectFailure report
    // a timeout.
    socket.SetLastError(ETIMEDOUT);
    return platform::ConnectState::kFailed;
}

// Why the last address could not be reached, for whoever keeps the message.
std::string ConnectFailure(const MailJob& job, const std::string& host, int port, int error,
                           std::chrono::milliseconds pollStep) {
    // Without brackets the port would blur into the address: "::1" and 25 become "[::1]:25".
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;  // an IPv6 address
    const std::string where = name + ":" + std::to_string(port);
    if (error == ECONNREFUSED) return "connection refused by " + where;
    if (error == ETIMEDOUT) {
        // The same budget as in ConnectToAddresses: 30 s at 25 ms is 1201 polls or 30025 ms, shown
        // as 30 s.
        auto limit = pollStep * (job.connectTimeLimit * kConnectPollsPerSecond + 1);
        return "no answer from " + where + " within " +
               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
    }
    return where + " cannot be reached: " + std::strerror(error);
}

}  // namespace

std::vector<platform::IpAddress> ServerAddresses(const MailJob& job, const std::string& host) {
    platform::IpAddress literal;
    if (platform::ParseAddressLiteral(host, &literal)) return {literal};
    std::vector<platform::IpAddress> addresses = platform::ResolveHostAddresses(host);
    if (addresses.empty()) {
        WriteLog(job, kLogFailure, "Server name (%s) could not be resolved.\n", host.c_str());
        EndWorker(kWorkerFailed, "the name " + host + " does not resolve");
    }
    return addresses;
}

// Expects at least one address, which ServerAddresses ensures.
platform::IpAddress ConnectToAddresses(const MailJob& job, SocketConnection& connection, const std::string& host,
                                       int port, const std::vector<platform::IpAddress>& addresses,
                                       std::chrono::milliseconds pollStep) {
    platform::TcpSocket& socket = connection.Socket();
    int pollsLeft = job.connectTimeLimit * kConnectPollsPerSecond + 1;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // What an address leaves unused passes to the later ones. With 1201 polls and three
        // addresses the first may use 400; if it fails after 2, the second may use 1199 / 2 = 599,
        // and the last gets all that remain.
        int share = pollsLeft / static_cast<int>(addresses.size() - i);
        int used = 0;
        platform::ConnectState state = socket.StartConnect(addresses[i], port);
        if (state == platform::ConnectState::kPending) state = AwaitConnect(connection, share, pollStep, used);
        pollsLeft -= used;
        // An address whose socket cannot be made blocking again counts as failed.
        if (state == platform::ConnectState::kConnected && socket.SetBlocking()) return addresses[i];
        if (i + 1 < addresses.size()) {
            WriteLog(job, kLogProgress, "Could not connect to %s, port (%d) -- ERROR %d; trying the next address.\n",
                     addresses[i].Text().c_str(), port, socket.LastError());
        }
    }
    WriteLog(job, kLogFailure, "Could not connect to server (%s), port (%d) -- ERROR %d\n", host.c_str(), port,
             socket.LastError());
    ShowStatus(job, "Error Connecting to Server (%s:%d)!", host.c_str(), port);
    EndWorker(kWorkerFailed, ConnectFailure(job, host, port, socket.LastError(), pollStep));
}
