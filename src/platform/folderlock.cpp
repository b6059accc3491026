// The working folder's lock. The descriptor is opened close-on-exec, so a
// program the client starts does not keep the folder locked after the
// client has ended.
#include "platform/folderlock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int heldFd = -1;  // the locked folder's descriptor, never closed while the lock counts

bool SameFile(int a, int b)
{
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

int LockWorkingFolder(const char *folder)
{
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        std::printf("LockWorkingFolder: %s nicht ge\366ffnet (%s), keine Sperre\n", folder, std::strerror(errno));
        return 1;
    }
    // A second lock of this process on its own folder would refuse itself:
    // locks of separate opens exclude each other even within one process.
    if (heldFd >= 0 && SameFile(fd, heldFd)) {
        close(fd);
        return 1;
    }
    int r;
    do r = flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int e = errno;
        close(fd);
        if (e == EWOULDBLOCK) return 0;
        std::printf("LockWorkingFolder: %s nicht gesperrt (%s)\n", folder, std::strerror(e));
        return 1;
    }
    if (heldFd >= 0) close(heldFd);
    heldFd = fd;
    return 1;
}
