#pragma once

#include <QString>

class FormSection;
class InfoTip;
class UserDefaults;

// Section titles that carry an information button after the text.
namespace SectionHeader {

InfoTip *addInfo(FormSection &section, const QString &text, UserDefaults &defaults);

} // namespace SectionHeader
