/*
 * The save check for templates and the picker's choice of text, reusing IsBlankText from the SMS
 * rules.
 */
#include "messages/template_rules.h"

#include "messages/sms_rules.h"

namespace tvk {

std::u16string TemplateRefusal(std::u16string_view title, std::u16string_view content) {
    if (IsBlankText(title) || IsBlankText(content))
        return u"模版标题和内容不能为空";
    return {};
}

std::u16string ChosenTemplateText(const std::vector<CTvkDataTempSMS>& templates,
                                  const std::vector<bool>& selected) {
    std::u16string text;
    // Later selections overwrite earlier ones, so with several selected the last wins; extra flags
    // beyond the templates are ignored.
    for (size_t i = 0; i < templates.size() && i < selected.size(); ++i) {
        if (selected[i])
            text = templates[i].content;
    }
    return text;
}

}  // namespace tvk
