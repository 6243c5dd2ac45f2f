/*
 * Builds fixed-line look-ups that turn a found place into its area code and place, and a number
 * not found into an empty answer.
 */
#include "app/fixed_line_lookup.h"

namespace tvk {

std::string RenamedPlacesPath(const AppFolders& folders) {
    return folders.data + "renamed_places.txt";
}

FixedLineLookup MakeFixedLineLookup(const FixedLinePlaces& places,
                                    std::function<std::vector<std::u16string>()> dialPrefixes) {
    // Holds the places by reference, so they must outlive the look-up. It asks for the prefixes on
    // every call and uses none when no function is given.
    return [&places, prefixes = std::move(dialPrefixes)](const std::u16string& number) {
        const auto found = places.Find(number, prefixes ? prefixes() : std::vector<std::u16string>{});
        return found ? FixedLineAnswer{found->areaCode, found->place} : FixedLineAnswer{};
    };
}

FixedLineLookup MakeFixedLineLookup(std::shared_ptr<const FixedLinePlaces> places,
                                    std::vector<std::u16string> dialPrefixes) {
    // Shares ownership of the places so they stay alive, and uses the prefixes as they were at
    // creation.
    return [places = std::move(places), prefixes = std::move(dialPrefixes)](const std::u16string& number) {
        const auto found = places->Find(number, prefixes);
        return found ? FixedLineAnswer{found->areaCode, found->place} : FixedLineAnswer{};
    };
}

}  // namespace tvk
