#pragma once
// The geocoder names places in full ("广东省深圳市", "新疆伊犁哈萨克自治州", "辽宁省沈阳市、铁岭市、
// 抚顺市"); the rest of the program shows the short forms the mobile-location database has
// ("广东深圳"). These turn one into the other.
#include <string>
#include <string_view>

namespace tvk {

// Province and cities in their short forms, cities joined by "、": "广东深圳", "北京",
// "新疆伊犁", "辽宁沈阳、铁岭、抚顺". A text that names no known province comes back as it was.
std::u16string ShortPlaceName(std::u16string_view geocoderName);

}  // namespace tvk
