// The thread sanitizer's build only: QProcess starts a child with clone(CLONE_VM | CLONE_VFORK),
// and the sanitizer's clone interceptor (GCC 12) does its fork bookkeeping inside that child,
// which shares the parent's memory and thread state. The parent then counts as a child of a
// multi-threaded fork: it dies at its next thread start or, told not to, ignores every access
// from then on. A clone that shares the memory goes straight to the C library here, as a vfork
// would; any other clone goes to the sanitizer as before.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void *), void *, int, void *, ...);

CloneFunction cloneIn(void *library)
{
    return reinterpret_cast<CloneFunction>(dlsym(library, "clone"));
}

} // namespace

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    static const CloneFunction libc = cloneIn(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD));
    static const CloneFunction sanitizer = cloneIn(RTLD_NEXT);
    return ((flags & CLONE_VM) ? libc : sanitizer)(fn, stack, flags, arg, parentTid, tls, childTid);
}
