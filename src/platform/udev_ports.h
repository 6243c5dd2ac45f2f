#pragma once
// USB serial ports and the hardware-ID text that names the box behind them.
//
// Boxes are recognised by a Windows-style hardware ID, "USB\VID_03EB&PID_6133&REV_0100&MI_02":
// vendor, product and release of the USB device, and the interface the port belongs to (a box
// with two ports shows one interface per port). We rebuild that text from what udev knows of a
// tty device: its properties when udevd has filled them in, else the sysfs attributes of the
// USB device and interface above it (containers and early boot have no udev database).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace tvk {

struct UsbTtyFacts {
    std::map<std::string, std::string>
        properties;  // ID_BUS, ID_VENDOR_ID, ID_MODEL_ID, ID_REVISION, ID_USB_INTERFACE_NUM
    std::map<std::string, std::string> usbDevice;     // sysfs: idVendor, idProduct, bcdDevice
    std::map<std::string, std::string> usbInterface;  // sysfs: bInterfaceNumber
};

// "USB\VID_xxxx&PID_xxxx&REV_xxxx&MI_xx" (upper-case hex). REV is left out when the release is
// unknown, MI when the interface number is. Nothing for a port that is not on USB or whose
// vendor or product cannot be read.
std::optional<std::string> BuildHardwareId(const UsbTtyFacts& facts);

struct SerialPortInfo {
    std::string devNode;     // /dev/ttyUSB0, /dev/ttyACM1
    std::string hardwareId;  // as BuildHardwareId makes it
};

// The USB serial ports of the system, in udev's order (by sysfs path, so the interfaces of one
// device come in interface order).
Result<std::vector<SerialPortInfo>> EnumerateUsbSerialPorts();

}  // namespace tvk
