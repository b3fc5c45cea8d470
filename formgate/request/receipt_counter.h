// The receipt counter, handed out to a form that asks for RECEIPT_NUMBER and advanced: key
// ReceiptNumber of section [Quillpost] in QUILPT.ini, or, with ReceiptCounterFile set, a small
// file of its own holding the number, so that the settings need not be writable by the web
// server's user. That file starts from the INI's ReceiptNumber, so no number is handed out twice
// across the change. The read, the increment and the write happen under one exclusive lock,
// beside the file the counter is in, so simultaneous runs never see the same number; a write
// replaces the file by a rename beside it. A submission that is not mailed may show the next
// number without using it up. A lock another process holds for the whole time limit, or a
// counter file that holds no number, ends the request with the failure page (503 in JSON)
// rather than hand out a number twice.
#pragma once

#include <string>

class CgiRequest;
struct MailJob;
struct Settings;

// Sets the form's RECEIPT_NUMBER to the next number and advances the counter in `counterFile`
// (empty: in the INI); without either (both paths empty) the number is 1 and nothing is written.
// A counter that cannot be advanced is logged.
void AdvanceReceiptCounter(const std::string& iniPath, const std::string& counterFile, const MailJob& job,
                           CgiRequest& request);

// Sets the form's RECEIPT_NUMBER to the next number and leaves the counter as it is.
void ShowReceiptCounter(const std::string& iniPath, const std::string& counterFile, const MailJob& job,
                        CgiRequest& request);

// The number the counter would hand out next (1 without a file), from `counterFile` when set.
int NextFileReceipt(const std::string& iniPath, const std::string& counterFile, const MailJob& job);

// Whether receipt numbers come from the submission store (ReceiptCounter=store with a Store).
bool ReceiptsFromStore(const Settings& settings);
