// Abstract names have no owner and no permissions: anyone may bind any free
// one. A name bound first by another user is therefore passed over, which the
// kernel's socket diagnostics tell apart from one of this user's (they give
// the user that created each socket, bound or listening or not). To keep this
// user from starting, another would have to hold every name in the sequence
// open in live processes, and each start only walks past the ones they hold.
// The names are per network namespace, as a session is: a sandbox with a
// network of its own gets a guard of its own.
#include "app/AbstractSocketGuard.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <map>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace varnelo {
namespace {

// How often the names are looked up before the claim gives up: a name found
// bound and then gone again each time is being played with.
constexpr int kLooks = 100;

// The creator of every bound abstract name in this network namespace, keyed by
// the name without its leading NUL; none if the diagnostics are unavailable.
std::optional<std::map<std::string, uid_t>> AbstractNameOwners()
{
    const int netlink = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_UNIX;
    query.request.udiag_states = ~0u;
    query.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    std::map<std::string, uid_t> owners;
    bool done = send(netlink, &query, sizeof query, 0) != static_cast<ssize_t>(sizeof query);
    bool failed = done;
    alignas(nlmsghdr) std::array<char, 32768> buffer;
    while (!done) {
        ssize_t length = recv(netlink, buffer.data(), buffer.size(), 0);
        if (length <= 0) {
            failed = true;
            break;
        }
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer.data()); NLMSG_OK(header, length);
             header = NLMSG_NEXT(header, length)) {
            if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                failed = header->nlmsg_type == NLMSG_ERROR;
                done = true;
                break;
            }
            const auto *socketInfo = static_cast<const unix_diag_msg *>(NLMSG_DATA(header));
            auto *attribute =
                reinterpret_cast<rtattr *>(const_cast<unix_diag_msg *>(socketInfo + 1));
            auto remaining = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof *socketInfo));
            std::optional<std::string> name;
            std::optional<uid_t> uid;
            for (; RTA_OK(attribute, remaining); attribute = RTA_NEXT(attribute, remaining)) {
                const auto *data = static_cast<const char *>(RTA_DATA(attribute));
                const std::size_t size = RTA_PAYLOAD(attribute);
                if (attribute->rta_type == UNIX_DIAG_NAME && size > 0 && data[0] == '\0')
                    name.emplace(data + 1, size - 1);
                else if (attribute->rta_type == UNIX_DIAG_UID && size >= sizeof(std::uint32_t)) {
                    std::uint32_t value = 0;
                    std::memcpy(&value, data, sizeof value);
                    uid = value;
                }
            }
            if (name && uid)
                owners.emplace(*name, *uid);
        }
    }
    close(netlink);
    if (failed)
        return std::nullopt;
    return owners;
}

// Binds fd to the abstract name; false with errno set if it cannot.
bool BindAbstract(int fd, const std::string &name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() + 1 > sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
}

} // namespace

InstanceClaimResult ClaimAbstractSocketName(const std::string &base, int &descriptor)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {InstanceClaim::Failed, "@" + base + ": " + std::strerror(errno)};
    const auto fail = [fd](const std::string &name, const std::string &problem) {
        close(fd);
        return InstanceClaimResult{InstanceClaim::Failed, "@" + name + ": " + problem};
    };
    std::optional<std::map<std::string, uid_t>> owners;
    int looks = 0;
    for (unsigned number = 0;;) {
        const std::string name = number == 0 ? base : base + "." + std::to_string(number);
        if (BindAbstract(fd, name)) {
            descriptor = fd;
            return {InstanceClaim::Acquired, {}};
        }
        if (errno != EADDRINUSE)
            return fail(name, std::strerror(errno));
        // Who holds it: looked up again when it was bound after the last look.
        if (!owners || !owners->contains(name)) {
            if (++looks > kLooks)
                return fail(name, "bound and released again and again by others");
            owners = AbstractNameOwners();
            if (!owners) {
                // Without the diagnostics nobody can be told apart: take it for ours.
                close(fd);
                return {InstanceClaim::HeldElsewhere, {}};
            }
            if (!owners->contains(name))
                continue; // released in the meantime: try it again
        }
        if (owners->at(name) == geteuid()) {
            close(fd);
            return {InstanceClaim::HeldElsewhere, {}};
        }
        ++number; // another user's
    }
}

} // namespace varnelo
