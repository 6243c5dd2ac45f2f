/*
 * Turns udev's view of tty devices into hardware-ID strings. EnumerateUsbSerialPorts walks every
 * tty device that has a device node. For each one it copies the udev properties and the sysfs
 * attributes of the USB device and interface parents into a UsbTtyFacts, and keeps the port only
 * when BuildHardwareId yields an ID. BuildHardwareId prefers each udev property over the matching
 * sysfs attribute, taking the first candidate that parses as hexadecimal of the right width.
 */
#include "platform/udev_ports.h"

#include <libudev.h>

#include <charconv>
#include <memory>

namespace tvk {

namespace {

// A key that is absent and a key mapped to empty text both give null, so an empty property falls
// through to its sysfs candidate.
const std::string* Find(const std::map<std::string, std::string>& table, const std::string& key) {
    auto it = table.find(key);
    return it == table.end() || it->second.empty() ? nullptr : &it->second;
}

// The first of the candidates that is a hexadecimal number of at most `digits` digits.
std::optional<unsigned> HexField(std::initializer_list<const std::string*> candidates, int digits) {
    for (const std::string* text : candidates) {
        // A null candidate, one longer than the width, or text with anything after the hex digits
        // is skipped; for example "03eb" gives 0x3EB, while "03eb\n" is passed over.
        if (text == nullptr || text->size() > static_cast<size_t>(digits))
            continue;
        unsigned value = 0;
        const char* end = text->data() + text->size();
        auto [ptr, ec] = std::from_chars(text->data(), end, value, 16);
        if (ec == std::errc() && ptr == end)
            return value;
    }
    return std::nullopt;
}

// Writes the low `digits` nibbles from right to left in upper case, padded with zeros; Hex(0x3eb,
// 4) is "03EB", and bits above the width are dropped, so Hex(0x12345, 4) is "2345".
std::string Hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return out;
}

// Gives one deleter type that frees each of the three udev object kinds through its own unref
// call.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

void CopyAttribute(udev_device* dev, const char* name, std::map<std::string, std::string>& into) {
    if (const char* v = udev_device_get_sysattr_value(dev, name))
        into[name] = v;
}

}  // namespace

std::optional<std::string> BuildHardwareId(const UsbTtyFacts& f) {
    const std::string* bus = Find(f.properties, "ID_BUS");
    // A non-empty ID_BUS decides the question; without it, any copied USB device attribute counts
    // as proof that the port is on USB.
    const bool onUsb = bus ? *bus == "usb" : !f.usbDevice.empty();
    if (!onUsb)
        return std::nullopt;
    const auto vid = HexField({Find(f.properties, "ID_VENDOR_ID"), Find(f.usbDevice, "idVendor")}, 4);
    const auto pid = HexField({Find(f.properties, "ID_MODEL_ID"), Find(f.usbDevice, "idProduct")}, 4);
    // Vendor and product are required; release and interface number only add their parts when they
    // are found.
    if (!vid || !pid)
        return std::nullopt;
    const auto rev = HexField({Find(f.properties, "ID_REVISION"), Find(f.usbDevice, "bcdDevice")}, 4);
    const auto mi =
        HexField({Find(f.properties, "ID_USB_INTERFACE_NUM"), Find(f.usbInterface, "bInterfaceNumber")}, 2);

    // Gives for example USB\VID_03EB&PID_6133, followed by &REV_0100 and &MI_02 when those are
    // known; the doubled backslash in the literal is a single character.
    std::string id = "USB\\VID_" + Hex(*vid, 4) + "&PID_" + Hex(*pid, 4);
    if (rev)
        id += "&REV_" + Hex(*rev, 4);
    if (mi)
        id += "&MI_" + Hex(*mi, 2);
    return id;
}

Result<std::vector<SerialPortInfo>> EnumerateUsbSerialPorts() {
    std::unique_ptr<udev, UdevDeleter> ctx(udev_new());
    if (!ctx)
        return Error{"Cannot create a udev context"};
    std::unique_ptr<udev_enumerate, UdevDeleter> en(udev_enumerate_new(ctx.get()));
    if (!en)
        return Error{"Cannot enumerate devices with udev"};
    udev_enumerate_add_match_subsystem(en.get(), "tty");
    if (udev_enumerate_scan_devices(en.get()) < 0)
        return Error{"Cannot enumerate tty devices with udev"};

    std::vector<SerialPortInfo> ports;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en.get())) {
        std::unique_ptr<udev_device, UdevDeleter> dev(
            udev_device_new_from_syspath(ctx.get(), udev_list_entry_get_name(entry)));
        if (!dev)
            continue;
        const char* node = udev_device_get_devnode(dev.get());
        // A device without a /dev node cannot be opened as a port, so it is not listed.
        if (node == nullptr)
            continue;

        UsbTtyFacts facts;
        udev_list_entry* prop = nullptr;
        udev_list_entry_foreach(prop, udev_device_get_properties_list_entry(dev.get())) {
            const char* value = udev_list_entry_get_value(prop);
            // A property with no value is stored as empty text, which Find then treats as absent.
            facts.properties[udev_list_entry_get_name(prop)] = value ? value : "";
        }
        // Parents belong to `dev` and are freed with it.
        if (udev_device* usb =
                udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device")) {
            CopyAttribute(usb, "idVendor", facts.usbDevice);
            CopyAttribute(usb, "idProduct", facts.usbDevice);
            CopyAttribute(usb, "bcdDevice", facts.usbDevice);
        }
        if (udev_device* intf =
                udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_interface")) {
            CopyAttribute(intf, "bInterfaceNumber", facts.usbInterface);
        }
        // A port for which BuildHardwareId gives nothing, such as one that is not on USB, is
        // dropped without an error.
        if (auto id = BuildHardwareId(facts))
            ports.push_back({node, std::move(*id)});
    }
    return ports;
}

}  // namespace tvk
