/*
 * Loads the DKIM key at most once and hands out the signer; Get goes through Load, so both report
 * the same remembered error.
 */
#include "formgate/mail/delivery/delivery_signer.h"

#include "formgate/request/settings.h"

DeliverySigner::DeliverySigner(const Settings& settings)
    : settings_{settings.dkimDomain, settings.dkimSelector, settings.dkimKeyFile} {}

DeliverySigner::~DeliverySigner() = default;

bool DeliverySigner::Load(std::string& error) {
    // Once loaded, only read: the lanes of queue serve share one signer.
    if (!tried_) {
        if (settings_.Requested()) signer_ = DkimSigner::Load(settings_, error_);
        // Set after a failure too, so later calls repeat the stored error without another load.
        tried_ = true;
    }
    error = error_;
    return error_.empty();
}

bool DeliverySigner::Get(const DkimSigner*& signer, std::string& error) {
    bool loaded = Load(error);
    signer = signer_.get();
    return loaded;
}
