// DKIM keys for tests and verification by python3-dkim, through tests/mail/dkim_tool.py: a key
// file (mode 0600) with the DNS TXT record that publishes its public half.
#pragma once

#include <string>

struct DkimTestKey {
    std::string keyFile;
    std::string recordFile;  // "v=DKIM1; k=...; p=..."
};

// `type` is "rsa" (2048 bits unless given), "rsa-pkcs1" (the same in the older PEM form) or
// "ed25519"; made in `directory`.
DkimTestKey MakeDkimKey(const std::string& directory, const std::string& type, int rsaBits = 2048);

// "True" or "False" from python3-dkim for the message bytes against the key's record.
std::string VerifyDkim(const std::string& directory, const std::string& message, const DkimTestKey& key);
