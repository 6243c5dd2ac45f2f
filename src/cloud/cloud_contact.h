#pragma once
// One contact as the cloud service keeps it (see contact_transfer.h for how it travels).
#include <cstdint>
#include <string>

namespace tvk {

struct CloudContact {
    int64_t id = 0;  // the service's id (downloads only)
    std::u16string name, phone, email, company, address, remark;
};

}  // namespace tvk
