// The certificates of the TLS tests, made once per test program with the openssl command
// (make_test_certificates.sh lists them) in a directory that lives as long as the program.
#pragma once

#include <string>

// Path of the certificate file `name` (e.g. "ca.pem", "server.key").
std::string TestCertificate(const std::string& name);
