#pragma once
// Places renamed since the geocoder's data was made, and names it spells differently from
// everyday use. A few are built in; the user adds or overrides others in a plain UTF-8 text file,
// one entry a line, "#" starting a comment:
//   襄樊 襄阳            an old name and the name to show instead (within any place)
//   0728 湖北仙桃、天门、潜江   an area code (with or without its trunk 0) and the place to show
// The key and the value are separated by a tab or blanks.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tvk {

class RenamedPlaces {
  public:
    // The built-in renames only.
    RenamedPlaces();

    // Adds the entries of a file's text (later entries win over earlier and built-in ones).
    // Returns the lines it could not read ("line 3: ..."), empty when all were good.
    std::vector<std::string> AddFromText(std::string_view utf8);

    // The place to show for an area code without its trunk 0 ("755"), given the geocoder's short
    // name for it (empty when it knows none).
    std::u16string Apply(std::u16string_view areaCode, std::u16string_view shortName) const;

  private:
    std::map<std::u16string, std::u16string> byAreaCode_;
    std::vector<std::pair<std::u16string, std::u16string>> names_;
};

}  // namespace tvk
