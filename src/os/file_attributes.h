#pragma once
// What a replaced file carries besides its bytes, and whether a new file can be given it: the
// owner, the group, the extended attributes and the ACL among them.
#include <string>
#include <sys/stat.h>

namespace sonorak::os {

// Gives the new file `fd` the extended attributes of `from`, its ACL among them (Linux keeps
// ACLs as the attributes system.posix_acl_access and system.posix_acl_default), and takes away
// those it has that `from` has not (an ACL inherited from the folder). False when one of them
// cannot be given or taken: the file would not be the one it replaces.
bool CopyAttributes(const std::string& from, int fd);

// Gives the new file the owner and group of the file it replaces, as far as the process may (root
// both, an owner in the group the group); false when it would have another.
bool TakeOwner(int fd, unsigned uid, unsigned gid);

// Whether the existing file `path` (whose status is `info`) is one this process may not write,
// and so not replace.
bool ReadOnlyForUs(const std::string& path, const struct stat& info);

} // namespace sonorak::os
