// One client per working folder: an advisory lock (flock) on the folder
// itself, held through a descriptor that stays open for the whole run. It
// creates no file, and the kernel drops it with the process however that
// ends, so a killed client leaves nothing behind that blocks the next start.
#pragma once

// Takes the lock on folder for this process until it ends. 1 when taken or
// already held here, and also when the folder or its file system allows no
// such lock (a line says so: nothing can be checked there); 0 when another
// process holds it.
[[nodiscard]] int LockWorkingFolder(const char *folder);
