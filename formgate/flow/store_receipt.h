// Receipt numbers from the submission store (ReceiptCounter=store): one counter for every web
// server that shares the store, so no two submissions anywhere get the same number. The counter
// starts, the first time, at the ReceiptNumber of this server's QUILPT.ini. As with the file, a
// submission that will not be mailed only shows the next number. A store that fails refuses the
// request (run_store.h); ReceiptCounter=store without a Store is logged and the file counts.
#pragma once

#include <string>

#include "formgate/request/configuration.h"

class CgiRequest;
class RunStore;
struct MailJob;
struct Settings;

void TakeStoreReceipt(const std::string& iniPath, CgiRequest& request, const MailJob& job, const Settings& settings,
                      RunStore& store, ReceiptUse use);
