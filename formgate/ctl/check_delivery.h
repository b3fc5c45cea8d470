// formgatectl check: how a submission's mail leaves (Delivery), and for a spool whether a queue
// service (formgatectl queue serve) holds it; queued mail with no service running is a warning,
// since the timer's queue run may deliver it instead. It never fails the check.
#pragma once

struct Settings;

// Prints the section "Delivery:".
void ReportDelivery(const Settings& settings);
