/*
 * Builds the two lists the about dialog shows: the libraries the program links, and the reference
 * data built into it. Each list is a function-local static vector, built on the first call and
 * kept until exit, and callers get a reference to it. C++ makes that first construction
 * thread-safe. Each library entry's file-name prefixes serve the test that matches the list
 * against the loaded libraries. Data entries carry no prefixes.
 */
#include "app/about_info.h"

namespace tvk {

const std::vector<AboutComponent>& AboutLibraries() {
    // Qt is linked by the desktop build only; the headless build uses the rest. Versions are not
    // listed: the system's packages provide them.
    static const std::vector<AboutComponent> list = {
        {"Qt 6", u"窗口、托盘图标与对话框", "LGPL-3.0-only", {"libQt6"}},
        {"SQLite", u"用户数据库与号码归属地数据库", "blessing", {"libsqlite3"}},
        {"spdlog, {fmt}", u"运行日志", "MIT", {"libspdlog", "libfmt"}},
        {"JsonCpp", u"本地接口与管理系统的 JSON", "MIT", {"libjsoncpp"}},
        {"libsodium", u"密码的加盐哈希", "ISC", {"libsodium"}},
        {"hidapi", u"HID 拨号盒", "BSD-3-Clause", {"libhidapi"}},
        {"libudev", u"发现和跟踪拨号盒", "LGPL-2.1-or-later", {"libudev"}},
        {"libsystemd", u"作为用户服务运行时向 systemd 报告状态", "LGPL-2.1-or-later", {"libsystemd"}},
        {"ALSA", u"录音的声音输入", "LGPL-2.1-or-later", {"libasound"}},
        {"LAME", u"把通话录成 MP3", "LGPL-2.0-or-later", {"libmp3lame"}},
        {"mpg123", u"播放录音", "LGPL-2.1-only", {"libmpg123", "libout123"}},
        {"libzip", u"读取和写回 .xlsx 名单表格", "BSD-3-Clause", {"libzip"}},
        {"pugixml", u".xlsx 名单表格里的 XML", "MIT", {"libpugixml"}},
        {"libgsf", u".xls 名单表格的复合文件", "LGPL-2.1-only", {"libgsf"}},
        {"libxlsxwriter", u"把报表和通话记录导出为带图表的 .xlsx", "BSD-2-Clause", {"libxlsxwriter"}},
        {"zlib", u"libxlsxwriter 压缩导出的 .xlsx", "Zlib", {"libz."}},
        {"GLib", u"libgsf 的基础库", "LGPL-2.1-or-later", {"libglib", "libgobject"}},
        {"libxml2", u"libgsf 使用的 XML 库", "MIT", {"libxml2"}},
        {"libcurl", u"云账号服务的请求", "curl", {"libcurl"}},
        {"OpenSSL", u"云账号请求的签名与 HTTPS", "Apache-2.0", {"libcrypto", "libssl"}},
        {"Mosquitto (libmosquitto)",
         u"把事件发布到 MQTT 服务器",
         "EPL-2.0 OR BSD-3-Clause",
         {"libmosquitto"}},
        {"libphonenumber",
         u"固定电话区号所在的城市（离线地理编码数据）",
         "Apache-2.0",
         {"libgeocoding", "libphonenumber"}},
        {"ICU", u"libphonenumber 使用的语言区域", "ICU", {"libicuuc", "libicudata"}},
    };
    // A reference to the static is returned, so no caller copies the list and every caller sees
    // the same entries.
    return list;
}

// These entries keep an empty prefix list because the data is compiled in, so a check of loaded
// libraries has nothing to match for them.
const std::vector<AboutComponent>& AboutData() {
    static const std::vector<AboutComponent> list = {
        {"libphonenumber (python3-phonenumbers 8.12.57)",
         u"手机号段的归属地、运营商与区号",
         "Apache-2.0",
         {}},
        {"query-mobile-phone-area 1.0.6 (© 2015 SuperID)", u"补充手机号段与虚拟运营商名称", "MIT", {}},
        {"Unihan (Unicode 15.0.0)", u"联系人姓名的拼音首字母", "Unicode-DFS-2016", {}},
    };
    return list;
}

}  // namespace tvk
