// A form site with a spool (SpoolDir), for whole formgate and formgatectl queue runs: its
// submissions, the queue commands as a timer runs them with an INI of their own, the spool's
// files, and the helpers that age them (as if time had passed) and read their Message-IDs.
#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/mail/form_site.h"

class RealSmtpServer;

std::string Smtp(int port);

class SpoolSite : public FormSite {
public:
    explicit SpoolSite(int smtpPort);

    std::string Spool(const std::string& part = "") const;
    // The names in a part of the spool (tmp, new, failed, state), sorted.
    std::vector<std::string> Files(const std::string& part) const;

    // A setting that wins over the one the site was made with (the first of two equal keys counts).
    void Override(const std::string& line) const;

    fgtest::ProgramResult Submit(const std::string& mark, const std::vector<std::string>& moreEnvironment = {}) const;

    // The INI of the queue commands: this spool, the given server, the log at level 15, TEMP in the
    // site's directory, and more lines before them (which win).
    std::string QueueIni(int smtpPort, const std::string& moreSettings = "") const;
    // formgatectl queue with that INI, as a timer runs it.
    fgtest::ProgramResult Queue(int smtpPort, const std::vector<std::string>& words,
                                const std::string& moreSettings = "") const;

    // Moves the time of every file in a part of the spool back, as if that much time had passed.
    void Age(const std::string& part, std::chrono::seconds by) const;

    // The Message-ID of each waiting message, read from the spool's files.
    std::multiset<std::string> SpooledMessageIds() const;

    // Puts `count` messages into new/ at once, each a copy of `model` (a spool file) with a
    // Message-ID of its own, as if spooled by as many requests; their ids in order.
    std::vector<std::string> SpoolCopies(const std::string& model, int count) const;
};

// The Message-ID of every message the server received.
std::multiset<std::string> Received(const RealSmtpServer& server);

// A complete spooled message: the envelope's first line and the content's last boundary.
bool Complete(const std::string& text);
