// CAPTCHA verification by the siteverify protocol that the common CAPTCHA services share: the
// token is POSTed with the site's secret and the visitor's address to the service over HTTPS with
// the rules of formgate/http/curl_transfer.h (certificates verified against the CA file, else the
// system store; no proxy, no redirection, 10 s), and the JSON answer's "success" decides. Every
// way the service cannot be asked in time, or answers anything but success true, is a failed
// check. This header is the whole interface of the formgate_captcha library, which keeps libcurl
// and the JSON parser.
#pragma once

#include <string>

#include "formgate/captcha/verify_answer.h"

struct SiteverifyQuery {
    std::string url;       // https only
    std::string secret;
    std::string token;     // the widget's response field
    std::string remoteIp;  // REMOTE_ADDR; empty: not sent
    std::string caFile;    // PEM file of trusted certificates; empty: the system store
};

SiteverifyVerdict VerifyCaptchaToken(const SiteverifyQuery& query);
