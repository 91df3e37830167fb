// The cfitsio functions the tools call, each handing on to the library opened on first use.
// Linked, cfitsio and the libraries under it (curl, TLS, Kerberos: some forty) would be loaded
// and relocated at every start of the viewer, which never reads or writes FITS. This file is
// built with hidden visibility, so the library's own calls never land here.
#include "cli/cfitsio_loader.h"

#include <dlfcn.h>
#include <fitsio.h>

#include <string>

#include "cli/cli_error.h"

#ifndef SIDERALUX_CFITSIO_SONAME
#define SIDERALUX_CFITSIO_SONAME "libcfitsio.so.10"
#endif
#ifndef SIDERALUX_CFITSIO_PACKAGE
#define SIDERALUX_CFITSIO_PACKAGE "libcfitsio10"
#endif

namespace slx {

const char* const kCfitsioLibrary = SIDERALUX_CFITSIO_SONAME;
const char* const kCfitsioPackage = SIDERALUX_CFITSIO_PACKAGE;

void* OpenCfitsio(const char* soname, std::string& error) {
  // RTLD_NOW binds the library's symbols at once, so an unmet dependency shows as a null handle
  // here and not in the middle of a FITS call. RTLD_LOCAL keeps its symbols out of the lookups of
  // libraries loaded later.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message as it gives it, so it is asked once; should it give null, the
    // soname stands in.
    const char* why = dlerror();
    // The package only recommends it: say what to install.
    error = std::string("FITS needs the cfitsio library, which cannot be opened (") +
            (why ? why : soname) + "); install the package " + kCfitsioPackage + " (apt install " +
            kCfitsioPackage + ")";
  }
  return handle;
}

namespace {

// The open is tried once per process: a null handle and its text are kept, and later calls throw
// the same message without another dlopen. `error` must stand before `handle`, whose initialiser
// writes to it.
void* Cfitsio() {
  static std::string error;
  static void* const handle = OpenCfitsio(kCfitsioLibrary, error);
  if (!handle) throw CliError(kExitFailed, error);
  return handle;
}

// The library's function of that name, with the type of its declaration in fitsio.h.
template <typename Function>
Function* Resolve(Function*, const char* name) {
  // Looking the name up through the handle finds the library's function; the wrapper of the same
  // name below is not searched.
  void* found = dlsym(Cfitsio(), name);
  if (!found) throw CliError(kExitFailed, std::string("FITS: the cfitsio library lacks ") + name);
  return reinterpret_cast<Function*>(found);
}

}  // namespace
}  // namespace slx

// Each use makes its own lambda and so its own static pointer: one dlsym at the first call, then a
// plain indirect call. &::name serves only for its type. When Resolve throws, the static stays
// unset and the next call tries again.
#define SLX_CFITSIO(name)                                       \
  [] {                                                          \
    static auto* const function = slx::Resolve(&::name, #name); \
    return function;                                            \
  }()

extern "C" {

// A library that fails to open or lacks the function shows as a thrown CliError, before `status`
// is touched. The parameter types must stay those of fitsio.h: C linkage allows no overloads, so a
// different list does not compile.
int ffclos(fitsfile* fptr, int* status) { return SLX_CFITSIO(ffclos)(fptr, status); }
void ffcmsg(void) { SLX_CFITSIO(ffcmsg)(); }
void ffgerr(int status, char* errtext) { SLX_CFITSIO(ffgerr)(status, errtext); }
int ffdkinit(fitsfile** fptr, const char* filename, int* status) {
  return SLX_CFITSIO(ffdkinit)(fptr, filename, status);
}
int ffdkopn(fitsfile** fptr, const char* filename, int iomode, int* status) {
  return SLX_CFITSIO(ffdkopn)(fptr, filename, iomode, status);
}
int ffomem(fitsfile** fptr, const char* name, int mode, void** buffptr, size_t* buffsize,
           size_t deltasize, void* (*mem_realloc)(void* p, size_t newsize), int* status) {
  return SLX_CFITSIO(ffomem)(fptr, name, mode, buffptr, buffsize, deltasize, mem_realloc, status);
}
int ffgtcl(fitsfile* fptr, int colnum, int* typecode, long* repeat, long* width, int* status) {
  return SLX_CFITSIO(ffgtcl)(fptr, colnum, typecode, repeat, width, status);
}
// As in ffomem, buffptr and buffsize go on as the caller's own addresses, so a buffer that
// mem_realloc moves or enlarges shows in the caller's variables.
int ffimem(fitsfile** fptr, void** buffptr, size_t* buffsize, size_t deltasize,
           void* (*mem_realloc)(void* p, size_t newsize), int* status) {
  return SLX_CFITSIO(ffimem)(fptr, buffptr, buffsize, deltasize, mem_realloc, status);
}
int ffcrtb(fitsfile* fptr, int tbltype, LONGLONG naxis2, int tfields, char** ttype, char** tform,
           char** tunit, const char* extname, int* status) {
  return SLX_CFITSIO(ffcrtb)(fptr, tbltype, naxis2, tfields, ttype, tform, tunit, extname, status);
}
int ffgcno(fitsfile* fptr, int casesen, char* templt, int* colnum, int* status) {
  return SLX_CFITSIO(ffgcno)(fptr, casesen, templt, colnum, status);
}
int ffgcv(fitsfile* fptr, int datatype, int colnum, LONGLONG firstrow, LONGLONG firstelem,
          LONGLONG nelem, void* nulval, void* array, int* anynul, int* status) {
  return SLX_CFITSIO(ffgcv)(fptr, datatype, colnum, firstrow, firstelem, nelem, nulval, array,
                            anynul, status);
}
int ffghadll(fitsfile* fptr, LONGLONG* headstart, LONGLONG* datastart, LONGLONG* dataend,
             int* status) {
  return SLX_CFITSIO(ffghadll)(fptr, headstart, datastart, dataend, status);
}
int ffgnrwll(fitsfile* fptr, LONGLONG* nrows, int* status) {
  return SLX_CFITSIO(ffgnrwll)(fptr, nrows, status);
}
int ffmahd(fitsfile* fptr, int hdunum, int* exttype, int* status) {
  return SLX_CFITSIO(ffmahd)(fptr, hdunum, exttype, status);
}
int ffthdu(fitsfile* fptr, int* nhdu, int* status) {
  return SLX_CFITSIO(ffthdu)(fptr, nhdu, status);
}
int ffpkyd(fitsfile* fptr, const char* keyname, double value, int decim, const char* comm,
           int* status) {
  return SLX_CFITSIO(ffpkyd)(fptr, keyname, value, decim, comm, status);
}
int ffpkys(fitsfile* fptr, const char* keyname, const char* value, const char* comm, int* status) {
  return SLX_CFITSIO(ffpkys)(fptr, keyname, value, comm, status);
}
int ffptbb(fitsfile* fptr, LONGLONG firstrow, LONGLONG firstchar, LONGLONG nchars,
           unsigned char* values, int* status) {
  return SLX_CFITSIO(ffptbb)(fptr, firstrow, firstchar, nchars, values, status);
}
int ffgkey(fitsfile* fptr, const char* keyname, char* keyval, char* comm, int* status) {
  return SLX_CFITSIO(ffgkey)(fptr, keyname, keyval, comm, status);
}

}  // extern "C"
