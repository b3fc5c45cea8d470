// The DKIM signer of a runner of the spool, for the messages spooled to be signed at delivery time
// (Delivery=queue): made from the runner's settings, so a key changed meanwhile applies to mail
// that waits. queue run loads the key when the first such message comes; queue serve loads it at
// its start and on SIGHUP and keeps it. A key that cannot be loaded keeps those messages waiting:
// nothing that should be signed goes out unsigned.
#pragma once

#include <memory>
#include <string>

#include "formgate/mail/dkim/dkim_signer.h"

struct Settings;

class DeliverySigner {
public:
    explicit DeliverySigner(const Settings& settings);
    ~DeliverySigner();
    DeliverySigner(const DeliverySigner&) = delete;
    DeliverySigner& operator=(const DeliverySigner&) = delete;

    // Loads the key now (once). False with the reason when signing is asked for and it fails.
    bool Load(std::string& error);
    // The signer, or null when the settings ask for no signing. False with the reason when they
    // ask for it and the key cannot be loaded.
    bool Get(const DkimSigner*& signer, std::string& error);

private:
    DkimSettings settings_;
    bool tried_ = false;
    std::unique_ptr<DkimSigner> signer_;
    std::string error_;
};
