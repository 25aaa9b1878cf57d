/*
 * Joins the parts of a page address into one string, reserved at full length so the appends need
 * not regrow it.
 */
#include "links/WebLinks.h"

namespace varnelo {

std::string WebPageAddress(std::string_view prefix, std::string_view softCode,
                           std::string_view version)
{
    std::string address;
    address.reserve(prefix.size() + softCode.size() + version.size());
    address.append(prefix).append(softCode).append(version);
    return address;
}

} // namespace varnelo
