#pragma once
// What the number location dialog "归属地查询" asks of the hub. UI thread only.
#include <string>

namespace tvk {

class NumberLocationHost {
  public:
    virtual ~NumberLocationHost() = default;

    // The dialog's answer for a typed number: "归属地：" and the carrier, province and city, with
    // "\n区号：" and the area code where the number's prefix has one; "请输入号码" when nothing
    // is left of the number once it is normalised.
    virtual std::u16string DescribeNumber(const std::u16string& typed) = 0;
};

}  // namespace tvk
