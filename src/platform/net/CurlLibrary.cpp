// Loading libcurl by its soname and looking up its entry points.
#include "platform/net/CurlLibrary.hpp"

#include "platform/Log.hpp"

#include <dlfcn.h>

#include <mutex>

namespace gt::net {
namespace {

// Opens libcurl at run time and fills a table of function pointers for callers. Curl() runs Load()
// once and keeps its result, success or failure, so a failed load is not tried again. Load() opens
// the library, looks up the entry points, then initialises curl, stopping at the first failure
// with the reason in `why`.
constexpr const char* kSoname = "libcurl.so.4";

struct Loaded {
    CurlLibrary api{};
    bool ok = false;
    std::string why;
};

template <typename F> bool Find(void* lib, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    return out != nullptr;
}

Loaded Load() {
    Loaded l;
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call; RTLD_LOCAL keeps curl's
    // names out of other libraries' lookups.
    void* lib = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        l.why = std::string(kSoname) + " could not be loaded: " + (e ? e : "unknown error");
        return l;
    }
    CurlLibrary& c = l.api;
// GT_CURL_FIND(url) stores "curl_url" in c.url; the return leaves Load() itself, with ok still
// false.
#define GT_CURL_FIND(name)                                                                                   \
    if (!Find(lib, "curl_" #name, c.name)) {                                                                 \
        l.why = std::string(kSoname) + " has no curl_" #name;                                                \
        return l;                                                                                            \
    }
    GT_CURL_FIND(global_init)
    GT_CURL_FIND(easy_init)
    GT_CURL_FIND(easy_setopt)
    GT_CURL_FIND(easy_getinfo)
    GT_CURL_FIND(easy_cleanup)
    GT_CURL_FIND(easy_strerror)
    GT_CURL_FIND(multi_init)
    GT_CURL_FIND(multi_add_handle)
    GT_CURL_FIND(multi_remove_handle)
    GT_CURL_FIND(multi_perform)
    GT_CURL_FIND(multi_info_read)
    GT_CURL_FIND(multi_poll)
    GT_CURL_FIND(multi_wakeup)
    GT_CURL_FIND(multi_cleanup)
    GT_CURL_FIND(url)
    GT_CURL_FIND(url_set)
    GT_CURL_FIND(url_get)
    GT_CURL_FIND(url_cleanup)
    GT_CURL_FIND(url_strerror)
    GT_CURL_FIND(free)
#undef GT_CURL_FIND
    // Process-wide set-up of curl and its TLS library; the library stays loaded for good.
    if (const CURLcode rc = c.global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        l.why = std::string(kSoname) + " could not start: " + c.easy_strerror(rc);
        return l;
    }
    l.ok = true;
    return l;
}

std::once_flag g_once;
// Written inside call_once, which Curl() passes before reading it, so the reads need no lock.
const Loaded* g_loaded = nullptr;

} // namespace

const CurlLibrary* Curl(std::string* why) {
    std::call_once(g_once, [] {
        static const Loaded loaded = Load();
        g_loaded = &loaded;
        if (!loaded.ok) Log("Web downloads are not available: {}", loaded.why);
    });
    if (!g_loaded->ok && why) *why = g_loaded->why;
    return g_loaded->ok ? &g_loaded->api : nullptr;
}

bool CurlLoaded() {
    // RTLD_NOLOAD finds the library only if it is already loaded; the reference it adds is given
    // back by dlclose.
    void* lib = dlopen(kSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (lib) dlclose(lib);
    return lib != nullptr;
}

} // namespace gt::net
