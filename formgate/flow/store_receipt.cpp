/*
 * Replaces the receipt number already in the form values with one from the shared store. It has to
 * run after CompleteFormValues, and before the submission is recorded or mailed.
 */
#include "formgate/flow/store_receipt.h"

#include "formgate/base/log_file.h"
#include "formgate/flow/run_store.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/receipt_counter.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"

void TakeStoreReceipt(const std::string& iniPath, CgiRequest& request, const MailJob& job, const Settings& settings,
                      RunStore& store, ReceiptUse use) {
    if (!request.HasFormValue("RECEIPT_NUMBER")) return;
    // Returning here leaves the number that is already in the form.
    if (!ReceiptsFromStore(settings)) {
        if (platform::EqualsIgnoreCase(settings.receiptCounter, "store")) {
            WriteLog(job, kLogFailure, "ReceiptCounter=store needs a Store; the counter of QUILPT.ini was used.\n");
        }
        return;
    }
    // The file's next number is passed along as the store counter's starting value.
    const int first = NextFileReceipt(iniPath, settings.receiptCounterFile, job);
    std::int64_t number = 0;
    try {
        SubmissionStore& opened = store.Get();
        number = use == ReceiptUse::kAdvance ? opened.NextReceipt(first) : opened.PeekReceipt(first);
    } catch (const StoreError& error) {
        // Get refuses by itself when opening fails; this handles a counter call that fails.
        store.Refuse(error);
    }
    request.SetFormValue("RECEIPT_NUMBER", std::to_string(number));
}
