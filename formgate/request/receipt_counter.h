// The receipt counter: key ReceiptNumber of section [Quillpost], handed out to a form that asks
// for RECEIPT_NUMBER and advanced in the file. The read, the increment and the write happen
// under one exclusive lock, so simultaneous runs never see the same number. A submission that is
// not mailed may show the next number without using it up.
#pragma once

#include <string>

class CgiRequest;
struct MailJob;
struct Settings;

// Sets the form's RECEIPT_NUMBER to the next number and advances the counter; without a file
// (empty path) the number is 1 and nothing is written. A counter that cannot be advanced is logged.
void AdvanceReceiptCounter(const std::string& iniPath, const MailJob& job, CgiRequest& request);

// Sets the form's RECEIPT_NUMBER to the next number and leaves the counter as it is.
void ShowReceiptCounter(const std::string& iniPath, CgiRequest& request);

// The number the file's counter would hand out next (1 without a file).
int NextFileReceipt(const std::string& iniPath);

// Whether receipt numbers come from the submission store (ReceiptCounter=store with a Store).
bool ReceiptsFromStore(const Settings& settings);
