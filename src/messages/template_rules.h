#pragma once
// SMS templates: what a template must hold to be saved, and which text the template picker
// "选择模版" hands to the message being written.
#include <string>
#include <string_view>
#include <vector>

#include "data/records.h"

namespace tvk {

// "模版标题和内容不能为空" when the title or the content is empty (or only blanks), else "".
std::u16string TemplateRefusal(std::u16string_view title, std::u16string_view content);

// The content of the last selected template in list order; "" when none is selected.
// `selected` runs parallel to `templates` (missing flags count as not selected).
std::u16string ChosenTemplateText(const std::vector<CTvkDataTempSMS>& templates,
                                  const std::vector<bool>& selected);

}  // namespace tvk
