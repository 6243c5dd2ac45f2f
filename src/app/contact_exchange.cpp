/*
 * Plans, applies and exports contact imports over a ContactsTable and a LocationDatabase. Plan
 * copies each book contact's id, name and number into BookEntry values and leaves the verdicts to
 * PlanImport. Apply walks the plan, builds every new and updated record in memory, then hands them
 * all to the table in one Import call, reporting progress over twice as many steps as there are
 * writes. Imported pictures become content-named files in the heads folder, and ImportReport
 * flattens a file, its mapping, a plan and an optional outcome into key and value lines.
 */
#include "app/contact_exchange.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "app/tab_field.h"
#include "common/log.h"
#include "common/text.h"
#include "data/contacts_table.h"
#include "data/location_database.h"

namespace tvk {
namespace {

// The same picture imported twice is kept once: its file is named by its content.
std::string ContentName(const std::string& bytes) {
    // Each byte is XORed in and the hash is then multiplied, so the 16 hex digits depend on every
    // byte, and equal bytes always give the same name.
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

std::string Extension(const std::string& type) {
    if (type == "PNG")
        return ".png";
    if (type == "GIF")
        return ".gif";
    // Any other type, an empty one included, is stored as .jpg.
    return ".jpg";
}

std::string PictureType(const std::string& path) {
    const size_t dot = path.rfind('.');
    // The type comes from the text after the last dot, matched only in all-lower or all-upper
    // case: "a.Png", and a path with no dot, both give JPEG.
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ext == "png" || ext == "PNG")
        return "PNG";
    if (ext == "gif" || ext == "GIF")
        return "GIF";
    return "JPEG";
}

// A head the exported card carries: a picture file of the contact, when it is small.
void AttachPicture(const std::u16string& head, ExchangeContact& person) {
    if (head.empty())
        return;
    const std::string path = U8(head);
    struct stat st {};
    // A missing file, a non-regular file or one larger than kMaxHeadBytes leaves the card without
    // a picture, and so does a failed read below.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) > kMaxHeadBytes)
        return;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.bad()) {
        person.photo = bytes.str();
        person.photoType = PictureType(path);
    }
}

// A window shows progress in steps this far apart: often enough to move, rarely enough that
// telling it costs nothing next to the work.
constexpr size_t kProgressEvery = 500;

}  // namespace

ContactExchange::ContactExchange(Parts parts) : parts_(std::move(parts)) {}

std::vector<CTvkDataContact> ContactExchange::Book() {
    return parts_.contacts.List();
}

ImportPlan ContactExchange::Plan(const ContactFile& file, const ColumnMapping& mapping) {
    std::vector<BookEntry> book;
    for (const CTvkDataContact& c : parts_.contacts.List())
        book.push_back({c.id, c.name, c.phone});
    return PlanImport(file.People(mapping), book);
}

std::u16string ContactExchange::KeepPicture(const ExchangeContact& person, ImportOutcome& outcome) {
    if (person.photo.empty())
        return u"";
    if (person.photo.size() > kMaxHeadBytes) {
        ++outcome.picturesLeftOut;
        return u"";
    }
    ::mkdir(parts_.headsFolder.c_str(), 0700);
    // The mkdir result is not checked (the folder usually exists already); only the write below
    // is. The path depends only on the bytes and the type, so the same picture imported again maps
    // to the same file.
    const std::string path = parts_.headsFolder + ContentName(person.photo) + Extension(person.photoType);
    struct stat st {};
    // An existing file with that name and the same size is taken to be the same picture, so it is
    // reused and not written again.
    if (::stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == person.photo.size())
        return U16(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(person.photo.data(), static_cast<std::streamsize>(person.photo.size()));
    out.close();
    if (!out) {
        spdlog::warn("Cannot keep an imported picture at {}; the contact has none", path);
        ++outcome.picturesLeftOut;
        return u"";
    }
    return U16(path);
}

CTvkDataContact ContactExchange::NewContact(const PlannedContact& item, ImportOutcome& outcome) {
    CTvkDataContact c;
    c.name = item.name;
    // The number is stored in the book's form, and the location below is looked up from that
    // stored form.
    c.phone = BookNumber(item.phone);
    c.email = item.person.email;
    c.company = item.person.company;
    c.home = item.person.address;
    c.other = item.person.note;
    c.head = KeepPicture(item.person, outcome);
    c.guisudi = parts_.location.Describe(c.phone);
    return c;
}

Result<ImportOutcome> ContactExchange::Apply(const ImportPlan& plan, SameNumberChoice choice) {
    ImportOutcome outcome;
    std::vector<CTvkDataContact> adds, updates;
    std::unordered_map<int, CTvkDataContact> book;
    const size_t writes = plan.ToAdd(choice) + plan.ToUpdate(choice);
    // SIZE_MAX is never a step, so the first call, at 0, is reported. With 1,200 writes there are
    // 2,400 steps: 0, 500 and 1,000 are reported while making, then 1,500, 2,000 and 2,400 from
    // the table's callback; 1,200 itself is never reported.
    size_t reported = SIZE_MAX;
    auto report = [&](size_t done) {
        if (parts_.progress && done != reported && (done % kProgressEvery == 0 || done == 2 * writes)) {
            reported = done;
            parts_.progress(done, 2 * writes);
        }
    };
    for (const PlannedContact& item : plan.items) {
        // Items that write nothing (same contact, invalid or missing number, repeated in the file)
        // leave the count unchanged, and the `done != reported` test stops that count from being
        // reported twice.
        report(adds.size() + updates.size());
        const bool other = item.verdict == Verdict::kSameNumberOtherName;
        if (item.verdict == Verdict::kNew || (other && choice == SameNumberChoice::kAdd)) {
            adds.push_back(NewContact(item, outcome));
        } else if (other && choice == SameNumberChoice::kUpdate) {
            // The book is read once, and only when the first update needs it; it is keyed by id so
            // each update finds its record.
            if (book.empty()) {
                for (CTvkDataContact& c : parts_.contacts.List())
                    book.emplace(c.id, std::move(c));
            }
            const auto it = book.find(item.inBook.id);
            if (it == book.end())
                continue;  // gone since the plan was made
            // The file's name and what the file says; what it leaves empty the book keeps.
            CTvkDataContact c = it->second;
            const CTvkDataContact fromFile = NewContact(item, outcome);
            // The id and the number stay the book's, and the location is recomputed from that kept
            // number.
            c.name = fromFile.name;
            for (auto [field, value] : {std::pair{&c.email, &fromFile.email},
                                        {&c.company, &fromFile.company},
                                        {&c.home, &fromFile.home},
                                        {&c.other, &fromFile.other},
                                        {&c.head, &fromFile.head}}) {
                if (!value->empty())
                    *field = *value;
            }
            c.guisudi = parts_.location.Describe(c.phone);
            // Storing the merged record back lets a later plan item with the same id build on this
            // result rather than on the book's old copy.
            it->second = c;
            updates.push_back(std::move(c));
        }
    }
    report(writes);
    // With nothing to write, the table is not touched, `changed` is not called and every count
    // stays zero.
    if (adds.empty() && updates.empty())
        return outcome;
    if (!parts_.contacts.Import(adds, updates, [&](size_t written) { report(writes + written); }))
        return Error{"the contact book refused the import; nothing was written"};
    // The counts are set only after the table has accepted the whole import.
    outcome.added = adds.size();
    outcome.updated = updates.size();
    if (parts_.changed)
        parts_.changed();
    return outcome;
}

Result<size_t> ContactExchange::Export(const std::string& path,
                                       const std::vector<CTvkDataContact>& contacts) {
    std::vector<ExchangeContact> people;
    people.reserve(contacts.size());
    for (const CTvkDataContact& c : contacts) {
        ExchangeContact p;
        p.name = c.name;
        if (!c.phone.empty())
            p.phones.push_back(c.phone);
        p.email = c.email;
        p.company = c.company;
        p.address = c.home;
        p.note = c.other;
        // Only a vCard carries pictures; .csv and .xlsx exports leave them out.
        if (FormatOfPath(path) == ContactFileFormat::kVCard)
            AttachPicture(c.head, p);
        people.push_back(std::move(p));
    }
    auto written = WriteContactFile(path, people);
    if (!written)
        return Error{written.error()};
    return people.size();
}

ReportLines ImportReport(const std::string& path, const ContactFile& file, const ColumnMapping& mapping,
                         const ImportPlan& plan, SameNumberChoice choice, const ImportOutcome* applied) {
    ReportLines lines;
    auto add = [&](std::string key, std::string value) {
        lines.emplace_back(std::move(key), std::move(value));
    };
    add("file", path);
    add("format", FormatName(file.format));
    if (!file.encoding.empty())
        add("encoding", file.encoding);
    add("records", std::to_string(file.records));
    // Header columns that the mapping does not reach are reported with the ignore role.
    for (size_t i = 0; i < file.header.size(); ++i)
        add("column", TabField(file.header[i]) + "\t" +
                          RoleName(i < mapping.size() ? mapping[i] : ColumnRole::kIgnore));
    for (const std::string& problem : file.problems)
        add("problem", problem);
    add("people", std::to_string(plan.people));
    add("contacts", std::to_string(plan.items.size()));
    for (Verdict v : {Verdict::kNew, Verdict::kSameContact, Verdict::kSameNumberOtherName,
                      Verdict::kInvalidNumber, Verdict::kNoNumber, Verdict::kRepeatedInFile})
        add(VerdictName(v), std::to_string(plan.Count(v)));
    add("same_number_choice", ChoiceName(choice));
    add("to_add", std::to_string(plan.ToAdd(choice)));
    add("to_update", std::to_string(plan.ToUpdate(choice)));
    // New contacts are only counted. Every other item gets a line with its source, name and
    // number, plus the book's name when it matched a book contact.
    for (const PlannedContact& item : plan.items) {
        if (item.verdict == Verdict::kNew)
            continue;
        std::string detail =
            std::to_string(item.person.source) + "\t" + TabField(item.name) + "\t" + TabField(item.phone);
        if (item.verdict == Verdict::kSameNumberOtherName || item.verdict == Verdict::kSameContact)
            detail += "\t" + TabField(item.inBook.name);
        add(std::string("item_") + VerdictName(item.verdict), detail);
    }
    if (applied) {
        add("added", std::to_string(applied->added));
        add("updated", std::to_string(applied->updated));
        // The picture line appears only when at least one picture was left out.
        if (applied->picturesLeftOut)
            add("pictures_left_out", std::to_string(applied->picturesLeftOut));
    }
    return lines;
}

}  // namespace tvk
