#pragma once
// FixedLinePlaces: where a Chinese fixed-line number is, from its area code. The cities come from
// libphonenumber's offline geocoder (its Chinese names, compiled into libgeocoding), shortened
// the way the mobile-location database writes them, then corrected by RenamedPlaces. Mobile
// numbers, service numbers and numbers of other countries are not found here.
// Safe to use from any thread (the geocoder locks its own maps).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixedline/renamed_places.h"

namespace tvk {

struct FixedLinePlace {
    std::u16string areaCode;  // with its trunk 0: "0755", "010"
    std::u16string place;     // "广东深圳", "北京"
};

class FixedLinePlaces {
  public:
    FixedLinePlaces();
    ~FixedLinePlaces();
    FixedLinePlaces(const FixedLinePlaces&) = delete;
    FixedLinePlaces& operator=(const FixedLinePlaces&) = delete;

    RenamedPlaces& Renames() { return renames_; }
    // Adds the user's table of renamed places at `path` (UTF-8 text; see RenamedPlaces). A
    // missing file is no fault; lines it cannot read are logged and skipped.
    void LoadRenames(const std::string& path);

    // The place of a fixed-line number in any written form: "0755-1234 5678", "755 12345678"
    // (without the trunk 0), "+86 755 12345678", "0086 755 12345678", full-width digits, and
    // with a dial prefix before the trunk 0: one of `dialPrefixes` (the outside-line and IP
    // prefixes the dial rules add), a common IP-call prefix (17951, 17911, ...) or a single
    // outside-line digit. Nothing when the number is no fixed-line number whose area code the
    // data knows.
    std::optional<FixedLinePlace> Find(std::u16string_view number,
                                       const std::vector<std::u16string>& dialPrefixes = {}) const;

    // The place shown for an area code without its trunk 0 ("755"), renames applied; empty when
    // the data names no place for it.
    std::u16string PlaceOfAreaCode(std::u16string_view areaCode) const;

  private:
    std::optional<FixedLinePlace> FindNational(std::u16string_view digits) const;
    std::u16string GeocoderName(const std::string& nationalNumber) const;

    struct Geocoder;
    std::unique_ptr<Geocoder> geocoder_;
    RenamedPlaces renames_;
};

}  // namespace tvk
