// libcurl, loaded when the first address that needs it is checked or fetched: the game starts
// without it (and without the TLS, LDAP and Kerberos libraries it pulls in), and a run that only
// reads the shipped folder never loads it at all. Holds the entry points the web client uses.
//
// Lifetime: loaded once per process, on whichever thread asks first, set up with
// curl_global_init there, and kept until the process ends.
#pragma once
#include <curl/curl.h>

#include <string>

namespace gt::net {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_strerror) url_strerror;
    decltype(&::curl_free) free;
};

// The loaded library, or null when it cannot be loaded (`why` says why; said in the log once).
const CurlLibrary* Curl(std::string* why = nullptr);

// Whether this process has loaded libcurl (tests).
bool CurlLoaded();

} // namespace gt::net
