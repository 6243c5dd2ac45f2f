// The hardware-ID text rebuilt from what udev and sysfs know of a tty device.
#include <gtest/gtest.h>

#include "platform/udev_ports.h"

namespace tvk {
namespace {

// facts holds the udev properties, then the sysfs attributes of the USB device, then those of its
// interface; an empty id means the port is not taken as a USB box.
struct IdCase {
    const char* name;
    UsbTtyFacts facts;
    std::optional<std::string> id;
};

// Each field is checked on its own: a udev value wins, and a missing one falls back to sysfs,
// which is why REV_0200 comes from bcdDevice when ID_REVISION is absent. Values are upper-cased
// and zero-padded to four hex digits for VID, PID and REV and to two for MI, so "3eB" becomes 03EB
// and "a" becomes 0A. An unknown revision or interface is simply left out. A non-USB bus, a port
// with nothing USB about it, non-hex text or more than four digits yields no ID at all.
TEST(HardwareId, FromUdevPropertiesAndSysfs) {
    const std::vector<IdCase> cases = {
        {"two-port box, interface 02, from udev properties",
         {{{"ID_BUS", "usb"},
           {"ID_VENDOR_ID", "03eb"},
           {"ID_MODEL_ID", "6133"},
           {"ID_REVISION", "0100"},
           {"ID_USB_INTERFACE_NUM", "02"}},
          {},
          {}},
         "USB\\VID_03EB&PID_6133&REV_0100&MI_02"},
        {"one-port box without an interface number",
         {{{"ID_BUS", "usb"}, {"ID_VENDOR_ID", "10c4"}, {"ID_MODEL_ID", "ea60"}, {"ID_REVISION", "0100"}},
          {},
          {}},
         "USB\\VID_10C4&PID_EA60&REV_0100"},
        {"no udev database: sysfs attributes of the USB device and interface",
         {{{"DEVNAME", "/dev/ttyACM0"}},
          {{"idVendor", "03eb"}, {"idProduct", "6133"}, {"bcdDevice", "0100"}},
          {{"bInterfaceNumber", "00"}}},
         "USB\\VID_03EB&PID_6133&REV_0100&MI_00"},
        {"udev properties win over sysfs",
         {{{"ID_BUS", "usb"}, {"ID_VENDOR_ID", "10c4"}, {"ID_MODEL_ID", "ea60"}},
          {{"idVendor", "dead"}, {"idProduct", "beef"}, {"bcdDevice", "0200"}},
          {}},
         "USB\\VID_10C4&PID_EA60&REV_0200"},
        {"short and odd-case hex is padded and upper-cased",
         {{{"ID_BUS", "usb"},
           {"ID_VENDOR_ID", "3eB"},
           {"ID_MODEL_ID", "A"},
           {"ID_REVISION", "1"},
           {"ID_USB_INTERFACE_NUM", "a"}},
          {},
          {}},
         "USB\\VID_03EB&PID_000A&REV_0001&MI_0A"},
        {"unknown release is left out",
         {{}, {{"idVendor", "0483"}, {"idProduct", "8439"}}, {}},
         "USB\\VID_0483&PID_8439"},
        {"a port on another bus is not ours",
         {{{"ID_BUS", "pci"}, {"ID_VENDOR_ID", "8086"}, {"ID_MODEL_ID", "1234"}}, {}, {}},
         std::nullopt},
        {"a port with no USB parent is not ours", {{{"DEVNAME", "/dev/ttyS0"}}, {}, {}}, std::nullopt},
        {"a vendor that is not hex is not read",
         {{{"ID_BUS", "usb"}, {"ID_VENDOR_ID", "xyz"}, {"ID_MODEL_ID", "6133"}}, {}, {}},
         std::nullopt},
        {"a too-long product ID is not read",
         {{{"ID_BUS", "usb"}, {"ID_VENDOR_ID", "03eb"}, {"ID_MODEL_ID", "16133"}}, {}, {}},
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildHardwareId(c.facts), c.id) << c.name;
}

}  // namespace
}  // namespace tvk
