#pragma once
// How the program answers for fixed-line numbers the mobile-location table does not know: the
// geocoder's places, the user's table of renamed places, and the dial prefixes of the settings.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_folders.h"
#include "data/location_database.h"
#include "fixedline/fixed_line_places.h"

namespace tvk {

// The user's table of renamed places: Data/renamed_places.txt beside the user database.
std::string RenamedPlacesPath(const AppFolders& folders);

// A look-up over `places` that also takes off the prefixes `dialPrefixes` gives at the time of
// each look-up (the settings change while the program runs).
FixedLineLookup MakeFixedLineLookup(const FixedLinePlaces& places,
                                    std::function<std::vector<std::u16string>()> dialPrefixes);
// The same for another thread: it shares the places and keeps the prefixes of this moment.
FixedLineLookup MakeFixedLineLookup(std::shared_ptr<const FixedLinePlaces> places,
                                    std::vector<std::u16string> dialPrefixes);

}  // namespace tvk
