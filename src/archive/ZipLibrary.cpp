/*
 * Loads libzip at run time and defines libzip's own function names here, so the program's libzip
 * calls land in these forwarders. Each forwarder looks up its real function once through
 * ZipLibrary::Symbol and passes its arguments on. When the library or the symbol is missing, it
 * returns MissingResult's value for that return type instead. zip_open is written out by hand so
 * that it also fills its error code.
 */
#include "archive/ZipLibrary.h"

#include "platform/MissingResult.h"

#include <dlfcn.h>
#include <zip.h>

namespace {

// The handle is opened once, and a failed load is kept as nullptr for the process's lifetime. The
// unversioned name is tried when TARVIK_LIBZIP_SONAME cannot be loaded. A lookup through this
// handle searches libzip itself, not this program, so the forwarders below cannot resolve to
// themselves.
void* Handle() {
    static void* const handle = [] {
        void* h = ::dlopen(TARVIK_LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
        return h ? h : ::dlopen("libzip.so", RTLD_NOW | RTLD_LOCAL);
    }();
    return handle;
}

} // namespace

// Yields nullptr when either the library or the named function is missing.
void* ZipLibrary::Symbol(const char* name) {
    void* handle = Handle();
    return handle ? ::dlsym(handle, name) : nullptr;
}

// Each function resolves its real counterpart once; the lookup is thread-safe as a static.
#define TARVIK_ZIP_FORWARD(ret, name, params, args)                                                          \
    ret name params {                                                                                        \
        static const auto real = reinterpret_cast<ret(*) params>(ZipLibrary::Symbol(#name));                 \
        if (!real)                                                                                           \
            return MissingResult<ret>();                                                                     \
        return real args;                                                                                    \
    }

// Fills *errorp with ZIP_ER_INTERNAL when libzip is missing, so ZipHandle::open reports a libzip
// error instead of the zero it started with.
zip_t* zip_open(const char* path, int flags, int* errorp) {
    static const auto real =
        reinterpret_cast<zip_t* (*)(const char*, int, int*)>(ZipLibrary::Symbol("zip_open"));
    if (!real) {
        if (errorp)
            *errorp = ZIP_ER_INTERNAL;
        return nullptr;
    }
    return real(path, flags, errorp);
}

// Each forwarder takes exactly the parameters of the libzip function it stands for, so a signature
// that differs from zip.h would clash with that declaration.
TARVIK_ZIP_FORWARD(int, zip_close, (zip_t * a), (a))
TARVIK_ZIP_FORWARD(void, zip_discard, (zip_t * a), (a))
TARVIK_ZIP_FORWARD(int, zip_delete, (zip_t * a, zip_uint64_t i), (a, i))
TARVIK_ZIP_FORWARD(int, zip_error_code_system, (const zip_error_t* e), (e))
TARVIK_ZIP_FORWARD(int, zip_error_code_zip, (const zip_error_t* e), (e))
TARVIK_ZIP_FORWARD(void, zip_error_fini, (zip_error_t * e), (e))
TARVIK_ZIP_FORWARD(void, zip_error_init, (zip_error_t * e), (e))
TARVIK_ZIP_FORWARD(void, zip_error_set, (zip_error_t * e, int ze, int se), (e, ze, se))
TARVIK_ZIP_FORWARD(zip_int64_t, zip_error_to_data, (const zip_error_t* e, void* data, zip_uint64_t length),
                   (e, data, length))
TARVIK_ZIP_FORWARD(int, zip_fclose, (zip_file_t * f), (f))
TARVIK_ZIP_FORWARD(zip_int64_t, zip_file_add,
                   (zip_t * a, const char* name, zip_source_t* s, zip_flags_t flags), (a, name, s, flags))
TARVIK_ZIP_FORWARD(const char*, zip_file_get_comment,
                   (zip_t * a, zip_uint64_t i, zip_uint32_t* length, zip_flags_t flags),
                   (a, i, length, flags))
TARVIK_ZIP_FORWARD(zip_error_t*, zip_file_get_error, (zip_file_t * f), (f))
TARVIK_ZIP_FORWARD(int, zip_file_get_external_attributes,
                   (zip_t * a, zip_uint64_t i, zip_flags_t flags, zip_uint8_t* system,
                    zip_uint32_t* attributes),
                   (a, i, flags, system, attributes))
TARVIK_ZIP_FORWARD(int, zip_file_set_comment,
                   (zip_t * a, zip_uint64_t i, const char* comment, zip_uint16_t length, zip_flags_t flags),
                   (a, i, comment, length, flags))
TARVIK_ZIP_FORWARD(int, zip_file_set_external_attributes,
                   (zip_t * a, zip_uint64_t i, zip_flags_t flags, zip_uint8_t system,
                    zip_uint32_t attributes),
                   (a, i, flags, system, attributes))
TARVIK_ZIP_FORWARD(int, zip_file_set_mtime, (zip_t * a, zip_uint64_t i, time_t mtime, zip_flags_t flags),
                   (a, i, mtime, flags))
TARVIK_ZIP_FORWARD(zip_file_t*, zip_fopen_index, (zip_t * a, zip_uint64_t i, zip_flags_t flags),
                   (a, i, flags))
TARVIK_ZIP_FORWARD(zip_int64_t, zip_fread, (zip_file_t * f, void* buffer, zip_uint64_t length),
                   (f, buffer, length))
TARVIK_ZIP_FORWARD(zip_error_t*, zip_get_error, (zip_t * a), (a))
TARVIK_ZIP_FORWARD(const char*, zip_get_name, (zip_t * a, zip_uint64_t i, zip_flags_t flags), (a, i, flags))
TARVIK_ZIP_FORWARD(zip_int64_t, zip_get_num_entries, (zip_t * a, zip_flags_t flags), (a, flags))
TARVIK_ZIP_FORWARD(zip_int64_t, zip_name_locate, (zip_t * a, const char* name, zip_flags_t flags),
                   (a, name, flags))
TARVIK_ZIP_FORWARD(int, zip_register_cancel_callback_with_state,
                   (zip_t * a, zip_cancel_callback callback, void (*free)(void*), void* state),
                   (a, callback, free, state))
TARVIK_ZIP_FORWARD(int, zip_set_file_compression,
                   (zip_t * a, zip_uint64_t i, zip_int32_t method, zip_uint32_t level), (a, i, method, level))
TARVIK_ZIP_FORWARD(void, zip_source_free, (zip_source_t * s), (s))
TARVIK_ZIP_FORWARD(zip_source_t*, zip_source_function, (zip_t * a, zip_source_callback callback, void* state),
                   (a, callback, state))
TARVIK_ZIP_FORWARD(int, zip_stat_index, (zip_t * a, zip_uint64_t i, zip_flags_t flags, zip_stat_t* stat),
                   (a, i, flags, stat))
TARVIK_ZIP_FORWARD(void, zip_stat_init, (zip_stat_t * stat), (stat))
