// The settings dialogs' and the main menu's questions, answered by the hub: the settings record
// and its saves, the box that stores the prefixes, and the settings file's [mgmt] section.
#include "app/desktop_rules.h"
#include "app/hub.h"
#include "app/hub_hosts.h"
#include "common/text.h"
#include "mgmt/mgmt_peer.h"

namespace tvk {
namespace {

// What the box is asked to store (its echo then changes the setting).
constexpr int kBoxPrefix = 9;    // the outside-line prefix
constexpr int kBoxAreaCode = 3;  // the local area code

}  // namespace

const CTvkDataSet& HubSettingsHost::Settings() const {
    return hub_.Settings();
}

void HubSettingsHost::SetIpSwitch(int value) {
    hub_.SetIpSwitch(value);
}

void HubSettingsHost::SetIpNumber(std::u16string ipNo) {
    hub_.SetIpNumber(std::move(ipNo));
}

void HubSettingsHost::SetProxy(std::u16string ip, std::u16string port) {
    hub_.SetProxy(std::move(ip), std::move(port));
}

void HubSettingsHost::StoreOutsidePrefix(const std::string& digits) {
    hub_.Device().SetBoxString(kBoxPrefix, digits);
}

void HubSettingsHost::StoreAreaCode(const std::string& digits) {
    hub_.Device().SetBoxString(kBoxAreaCode, digits);
}

void HubSettingsHost::SetRemindSwitch(int value) {
    hub_.SetRemindSwitch(value);
}

bool HubSettingsHost::ToggleShortcut() {
    return hub_.ToggleShortcut();
}

void HubSettingsHost::ToggleAutoRecord() {
    if (!hub_.Device().AnyBox()) {
        hub_.Notice(u"请先连接设备后在设置自动录音");
        return;
    }
    hub_.RequestAutoRecord(hub_.Settings().rec_auto == 0);
}

MgmtLinkForm HubSettingsHost::MgmtLink() const {
    const CFileConfig& ini = hub_.Ini();
    return {ini.GetValue(u"mgmt", u"ip"), ini.GetValue(u"mgmt", u"port"), ini.GetValue(u"mgmt", u"userid")};
}

std::optional<MgmtLinkRefusal> HubSettingsHost::SaveMgmtLink(const MgmtLinkForm& form) {
    // The link accepts only this peer (read when it starts), so a typo must not lock everyone out
    // unnoticed: a text that is no address the link can match is refused.
    const std::optional<std::string> address = LinkPeerAddress(U8(form.ip));
    if (!address)
        return MgmtLinkRefusal{MgmtLinkRefusal::Field::kIp, u"请输入正确的IP地址"};
    if (!IsPortText(form.port))
        return MgmtLinkRefusal{MgmtLinkRefusal::Field::kPort, u"请输入1-65535之间的端口号"};
    const CFileConfig& ini = hub_.Ini();
    const bool saved = ini.SetValue(u"mgmt", u"ip", U16(*address)) &&
                       ini.SetValue(u"mgmt", u"port", form.port) &&
                       ini.SetValue(u"mgmt", u"userid", form.userid);
    if (!saved)
        return MgmtLinkRefusal{MgmtLinkRefusal::Field::kIp, u"保存失败：配置文件无法写入"};
    return std::nullopt;
}

}  // namespace tvk
