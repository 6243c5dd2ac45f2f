#pragma once
// What the settings dialogs and the main menu's switches may ask of the hub: the settings record,
// its setters, the prefixes the box stores, the automatic-recording switch and the management
// link's address. Every change is saved by the hub (a failed save is said and changes nothing);
// the refusals are worded here, so the headless program and the hub tests reach them. UI thread
// only.
#include <optional>
#include <string>

#include "data/records.h"

namespace tvk {

// "配置管理系统信息" as typed: the management system's IP, port and user ID (the INI file's
// [mgmt] section).
struct MgmtLinkForm {
    std::u16string ip, port, userid;
};

// Why the form was not saved, and the field to mend.
struct MgmtLinkRefusal {
    enum class Field { kIp, kPort };
    Field field;
    std::u16string text;
};

class SettingsHost {
  public:
    virtual ~SettingsHost() = default;

    virtual const CTvkDataSet& Settings() const = 0;

    // "IP设置": the switch saved the moment it flips; the carrier prefix with "保存".
    virtual void SetIpSwitch(int value) = 0;
    virtual void SetIpNumber(std::u16string ipNo) = 0;
    // "代理设置".
    virtual void SetProxy(std::u16string ip, std::u16string port) = 0;
    // "出局号设置" and "本地区号设置": the box is asked to store the digits; the setting changes
    // when the box echoes them.
    virtual void StoreOutsidePrefix(const std::string& digits) = 0;
    virtual void StoreAreaCode(const std::string& digits) = 0;

    // The menu's "来电弹屏".
    virtual void SetRemindSwitch(int value) = 0;
    // Screen-word capture: inverts `shortcut` and saves. True when saved.
    virtual bool ToggleShortcut() = 0;
    // The menu's "自动录音": without a box, "请先连接设备后在设置自动录音"; else the box is asked to
    // switch, and `rec_auto` follows its answer.
    virtual void ToggleAutoRecord() = 0;

    // The management link's address as saved.
    virtual MgmtLinkForm MgmtLink() const = 0;
    // "保存": the IP must be an address the link can match ("请输入正确的IP地址"), the port empty
    // or 1 to 65535 ("请输入1-65535之间的端口号"); the IP is saved as the link compares it. A
    // settings file that cannot be written says "保存失败：配置文件无法写入". Nothing when saved.
    virtual std::optional<MgmtLinkRefusal> SaveMgmtLink(const MgmtLinkForm& form) = 0;
};

}  // namespace tvk
