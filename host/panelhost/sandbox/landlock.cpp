/*
 * Builds a Landlock rule set from a list of paths and applies it to the caller. The caller asks
 * landlockVersion first and passes the number to confineProcess, which uses it to choose the
 * rights, network limits and scopes that kernel knows. Each Access is turned into kernel rights by
 * rightsOf, cut down to what the rule set handles and what the path can carry. A right that is
 * handled but granted by no rule is refused, so the list of rules is a list of permissions.
 */
#include "landlock.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The kernel's ABI (include/uapi/linux/landlock.h), by version.
constexpr long createRuleset = 444, addRule = 445, restrictSelf = 446;
constexpr uint32_t askVersion = 1u << 0;
constexpr int pathBeneath = 1;

constexpr uint64_t fsExecute = 1ull << 0, fsWriteFile = 1ull << 1, fsReadFile = 1ull << 2, fsReadDir = 1ull << 3,
                   fsRemoveDir = 1ull << 4, fsRemoveFile = 1ull << 5, fsMakeChar = 1ull << 6, fsMakeDir = 1ull << 7,
                   fsMakeReg = 1ull << 8, fsMakeSock = 1ull << 9, fsMakeFifo = 1ull << 10,
                   fsMakeBlock = 1ull << 11, fsMakeSym = 1ull << 12;
constexpr uint64_t fsRefer = 1ull << 13;     // version 2
constexpr uint64_t fsTruncate = 1ull << 14;  // version 3
constexpr uint64_t fsIoctlDev = 1ull << 15;  // version 5
constexpr uint64_t netBindTcp = 1ull << 0, netConnectTcp = 1ull << 1;               // version 4
constexpr uint64_t scopeAbstractUnixSocket = 1ull << 0, scopeSignal = 1ull << 1;  // version 6

// What a folder rule may grant; a file takes only rights on files.
constexpr uint64_t fileRights = fsExecute | fsWriteFile | fsReadFile | fsTruncate | fsIoctlDev;

// Fields are in the kernel's order, and later versions only added to the end, so a shorter size
// passes just the older fields.
struct RulesetAttr {
    uint64_t handledAccessFs;
    uint64_t handledAccessNet;
    uint64_t scoped;
};
static_assert(sizeof(RulesetAttr) == 24, "struct landlock_ruleset_attr");

#pragma pack(push, 1)
// Packed because the kernel's struct is 8 + 4 = 12 bytes; ordinary alignment would pad it to 16.
struct PathBeneathAttr {
    uint64_t allowedAccess;
    int32_t parentFd;
};
#pragma pack(pop)
static_assert(sizeof(PathBeneathAttr) == 12, "struct landlock_path_beneath_attr is packed");

// The rights to be refused unless a rule grants them. A bit the kernel does not know makes it
// refuse the whole rule set, so newer ones are added by version. On version 2, for example,
// truncating is not handled and so not limited by Landlock.
uint64_t handledFs(int version) {
    uint64_t handled = fsExecute | fsWriteFile | fsReadFile | fsReadDir | fsRemoveDir | fsRemoveFile | fsMakeChar |
                       fsMakeDir | fsMakeReg | fsMakeSock | fsMakeFifo | fsMakeBlock | fsMakeSym;
    if (version >= 2) handled |= fsRefer;
    if (version >= 3) handled |= fsTruncate;
    if (version >= 5) handled |= fsIoctlDev;
    return handled;
}

// Gives the full rights for an access, whatever the version or kind of path; confineProcess trims
// them. Making character and block devices is handled but granted by no case here, so it is
// refused everywhere.
uint64_t rightsOf(Access access) {
    const uint64_t read = fsReadFile | fsReadDir;
    switch (access) {
        case Access::read: return read;
        case Access::list: return fsReadDir;
        case Access::run: return read | fsExecute;
        case Access::device: return read | fsWriteFile | fsIoctlDev;
        case Access::writeFile: return fsReadFile | fsWriteFile | fsTruncate;
        case Access::write:
            return read | fsWriteFile | fsTruncate | fsRemoveDir | fsRemoveFile | fsMakeDir | fsMakeReg | fsMakeSock |
                   fsMakeFifo | fsMakeSym | fsRefer;
    }
    return 0;
}

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// With the version flag the kernel makes no rule set and takes only a null struct of size 0.
int landlockVersion(std::string* why) {
    const long version = syscall(createRuleset, nullptr, 0, askVersion);
    if (version > 0) return static_cast<int>(version);
    if (errno == ENOSYS)
        *why = "this kernel has no Landlock (Linux 5.13 or later has it)";
    else if (errno == EOPNOTSUPP)
        *why = "Landlock is turned off in this kernel (add landlock to its lsm= boot parameter)";
    else
        *why = reason("Landlock cannot be asked for its version");
    return 0;
}

bool confineProcess(const std::vector<LandlockRule>& rules, int version, bool abstractSockets, std::string* why) {
    RulesetAttr attr = {};
    attr.handledAccessFs = handledFs(version);
    if (version >= 4) attr.handledAccessNet = netBindTcp | netConnectTcp;  // and no port is allowed
    // Signals are scoped in either case from version 6 on; abstract sockets are added unless the
    // caller needs them. The value is 2 with `abstractSockets` and 3 without.
    if (version >= 6) attr.scoped = (abstractSockets ? 0 : scopeAbstractUnixSocket) | scopeSignal;
    // The size the kernel of this version knows: older ones refuse a larger one.
    const size_t attrSize = version >= 6 ? sizeof attr : version >= 4 ? 16 : 8;
    const int ruleset = static_cast<int>(syscall(createRuleset, &attr, attrSize, 0));
    if (ruleset < 0) {
        *why = reason("the rule set cannot be made");
        return false;
    }
    for (const LandlockRule& rule : rules) {
        // O_PATH only names the place, so no permission to read it is needed. A path that cannot
        // be opened for whatever reason is skipped, which leaves fewer rights, not more.
        const int fd = open(rule.path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status = {};
        fstat(fd, &status);
        PathBeneathAttr beneath = {};
        // The kernel refuses a rule with rights the set does not handle. On version 1,
        // Access::write loses fsTruncate and fsRefer here.
        beneath.allowedAccess = rightsOf(rule.access) & attr.handledAccessFs;
        // Folder rights on a file are refused as well: Access::read on a file keeps fsReadFile and
        // drops fsReadDir.
        if (!S_ISDIR(status.st_mode)) beneath.allowedAccess &= fileRights;
        beneath.parentFd = fd;
        const long added = syscall(addRule, ruleset, pathBeneath, &beneath, 0);
        close(fd);
        if (added < 0) {
            *why = reason(("the rule for " + rule.path + " cannot be added").c_str());
            close(ruleset);
            return false;
        }
    }
    // Without it an unprivileged process may not confine itself.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        *why = reason("no_new_privs cannot be set");
        close(ruleset);
        return false;
    }
    // This cannot be undone. It binds the calling thread and what it starts afterwards, so call it
    // before other threads exist.
    if (syscall(restrictSelf, ruleset, 0) != 0) {
        *why = reason("the rule set cannot be applied");
        close(ruleset);
        return false;
    }
    // The confinement stays in force without the descriptor.
    close(ruleset);
    return true;
}
