/*
 * Loads a GSSAPI library from an absolute path and binds its functions to members, after checking
 * who could have changed the file. openLibrary() resolves the path, checks the directories above
 * it and then the file itself; the constructor goes on to load the library and look up its
 * symbols, while isAvailable() stops after the checks. A missing GSSAPI function fails the
 * constructor, but missing Kerberos functions only clear krb5Support.
 */
#include "libs/sso/GssApi.h"

#include "lib1/plat/File.h"
#include "lib1/plat/LogWriter.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sso {

  namespace {
    plat::LogWriter vlog("GssApi");

    // Root must own the entry, and neither group nor others may write to it: mode 0755 passes,
    // 0775 leaves 020 and fails.
    bool restrictive(const struct stat& st) { return st.st_uid == 0 && !(st.st_mode & 022); }

    // Every directory on the way must be root's alone too: otherwise the
    // file could be replaced under its checked name.
    void checkDirectories(const std::string& path) {
      // For /usr/lib/libx.so this visits /, /usr and /usr/lib. The file itself is left to
      // openLibrary().
      for (size_t slash = 0; slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string dir = slash == 0 ? "/" : path.substr(0, slash);
        struct stat st;
        // lstat() does not follow links, so a link in place of a directory fails the S_ISDIR test.
        if (lstat(dir.c_str(), &st) != 0) throw plat::SystemException("stat", errno);
        if (!S_ISDIR(st.st_mode) || !restrictive(st))
          throw GssSecurityExceptionFmt("%s: permissions are not restrictive enough", dir.c_str());
      }
    }

    // An open descriptor of the vetted library file.
    int openLibrary(const char* location) {
      PLAT_ASSERT(location[0] == '/');
      // Links are resolved first, so that the checks apply to the directories that really hold the
      // file.
      plat::String resolved = plat::realPath(location);
      std::string path = resolved.get();
      checkDirectories(path);
      int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) throw plat::SystemException("open", errno);
      struct stat st;
      // Examines the opened file through its descriptor, not whatever the name stands for by now.
      if (fstat(fd, &st) != 0) {
        // close() may change errno, so it is saved first.
        int e = errno;
        close(fd);
        throw plat::SystemException("stat", e);
      }
      if (!S_ISREG(st.st_mode) || !restrictive(st)) {
        close(fd);
        throw GssSecurityExceptionFmt("%s: permissions are not restrictive enough", path.c_str());
      }
      vlog.debug("Library %s", path.c_str());
      return fd;
    }
  }

  GssSecurityExceptionFmt::GssSecurityExceptionFmt(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    vformatMessage(format, ap);
    va_end(ap);
  }

  GssApi::GssApi(const char* location) : handle(nullptr), krb5Support(false) {
    plat::String resolved = plat::realPath(location);
    int fd = openLibrary(location);
    // By its checked name, which the root-only directories keep meaning the
    // checked file: the loader hands back any object already loaded under
    // the same name, and /proc/self/fd/N names whatever file once had
    // that descriptor number.
    handle = dlopen(resolved.get(), RTLD_LAZY | RTLD_GLOBAL);
    close(fd);
    if (!handle) {
      vlog.info("%s", dlerror());
      throw plat::Exception("GSS-API DLL not found");
    }
    try {
      releaseCred = reinterpret_cast<decltype(releaseCred)>(symbol("gss_release_cred", true));
      releaseBuffer = reinterpret_cast<decltype(releaseBuffer)>(symbol("gss_release_buffer", true));
      importName = reinterpret_cast<decltype(importName)>(symbol("gss_import_name", true));
      displayName = reinterpret_cast<decltype(displayName)>(symbol("gss_display_name", true));
      releaseName = reinterpret_cast<decltype(releaseName)>(symbol("gss_release_name", true));
      initSecContext =
        reinterpret_cast<decltype(initSecContext)>(symbol("gss_init_sec_context", true));
      acceptSecContext =
        reinterpret_cast<decltype(acceptSecContext)>(symbol("gss_accept_sec_context", true));
      deleteSecContext =
        reinterpret_cast<decltype(deleteSecContext)>(symbol("gss_delete_sec_context", true));
      displayStatus = reinterpret_cast<decltype(displayStatus)>(symbol("gss_display_status", true));
    } catch (GssNoApi& e) {
      // The destructor does not run when a constructor throws, so the library has to be unloaded
      // here.
      dlclose(handle);
      handle = nullptr;
      vlog.error("GSS library error: %s", e.message);
      throw plat::Exception("GSS-API DLL not found");
    }
    symbol("gss_localname", false);
    krb5Support = true;
    for (const char* name : {"krb5_init_context", "krb5_free_context", "krb5_parse_name",
                             "krb5_free_principal", "krb5_aname_to_localname"})
      krb5Support = symbol(name, false) && krb5Support;
    symbol("krb5_get_error_message", false);
    symbol("krb5_free_error_message", false);
    vlog.info("Bind to %s", resolved.get());
  }

  // Unloading leaves the bound function pointers without a target, so whatever was obtained
  // through them must be released before.
  GssApi::~GssApi() {
    if (handle) dlclose(handle);
  }

  void* GssApi::symbol(const char* name, bool required) {
    // Clears an older error, so that the text fetched below belongs to this lookup.
    dlerror();
    void* address = dlsym(handle, name);
    if (!address && required) {
      const char* text = dlerror();
      throw GssNoApi(text ? text : name);
    }
    return address;
  }

  // True means the path checks passed; loading or binding can still fail in the constructor.
  bool GssApi::isAvailable(const char* location) {
    try {
      close(openLibrary(location));
      return true;
    } catch (plat::Exception& e) {
      vlog.debug("%s", e.message);
      return false;
    }
  }

  plat::String GssApi::statusText(OM_uint32 code, int type) const {
    OM_uint32 minor = 0, context = 0;
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    OM_uint32 major = displayStatus(&minor, code, type, GSS_C_NO_OID, &context, &text);
    // Accepts 0 (complete) and 1 (continue needed); GSSAPI errors lie in the higher bits. Only the
    // first text is returned if the status has several.
    if (major > 1) return plat::String("<unknown>");
    // The buffer has a length and need not end in NUL, so it is copied by length before the
    // library frees it.
    plat::String result(std::string(static_cast<const char*>(text.value), text.length).c_str());
    releaseBuffer(&minor, &text);
    return result;
  }

}
