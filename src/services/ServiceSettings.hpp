// Where the version check and the catalogue look, and what a download may cost.
// The defaults are the stand-ins shipped in the asset folder (file:// addresses
// under "Cloud/"), so every feature works offline; the environment variables
// GEMTIDE_VERSION_URL and GEMTIDE_STORAGE_URL point them elsewhere.
#pragma once
#include "platform/WebClient.hpp"
#include "services/StorePage.hpp"

#include <string>

struct ServiceSettings {
    std::string versionUrl; // the JSON document of published values
    std::string storageUrl; // the storage root; the catalogue lies under "MoreGame/"
    std::string googleStoreUrl = std::string(StorePage::GoogleStoreURL);
    std::string packageName = "com.gemtidestudio.gemtide"; // this game's own store page
    gt::WebLimits web;                                     // file:// only inside the shipped "Cloud" folder

    // The shipped stand-ins under `assetDir`.
    static ServiceSettings Defaults(const std::string& assetDir);
    // The defaults, then the environment's addresses where set.
    static ServiceSettings FromEnvironment(const std::string& assetDir);
};
