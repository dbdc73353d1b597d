#pragma once

// Sets the process's umask for a scope, as a user's shell would (022, or 000 on a careless
// machine); programs started meanwhile inherit it.

#include <sys/stat.h>

class UmaskGuard {
public:
    explicit UmaskGuard(mode_t mask) : old_(umask(mask)) {}
    ~UmaskGuard() { umask(old_); }
    UmaskGuard(const UmaskGuard&) = delete;
    UmaskGuard& operator=(const UmaskGuard&) = delete;

private:
    mode_t old_;
};

// The permission bits of the file at `path` (-1 when there is none).
inline int PermissionsOf(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}
