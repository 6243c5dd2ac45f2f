#pragma once
// What the firmware upgrade dialog "固件升级" asks of the hub. The box's answers and the send
// thread's progress come back through the shell while the dialog is open. UI thread only.
#include <string>

namespace tvk {

class FirmwareHost {
  public:
    virtual ~FirmwareHost() = default;

    // The version the box reported ("" before it did).
    virtual std::u16string FirmwareVersion() const = 0;
    // "开始升级": the file of hexadecimal lines at `path` goes to the box.
    virtual void BeginUpgrade(const std::string& path) = 0;
};

}  // namespace tvk
