// WriteNewXlsx (workbook.h): the demo's sample call list.
#include <zip.h>

#include <array>
#include <utility>

#include "workbook/workbook.h"
#include "workbook/xlsx/cell_ref.h"
#include "workbook/xlsx/xml_util.h"

namespace tvk {
namespace {

using Code = WorkbookError::Code;

// Builds the worksheet part with every value as an inline string, so no shared-strings part is
// written. Each row gets a <row> element with its 1-based number, even when all its values are
// empty. Empty values are left out, but a cell's column still comes from its index, so row 0,
// column 2 is C1.
std::string SheetXml(const std::vector<std::vector<std::string>>& rows) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (size_t r = 0; r < rows.size(); ++r) {
        xml += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].empty())
                continue;
            // FormatCellRef turns the zero-based indexes into the cell's A1 name, and xml::Escape
            // escapes the value for element text.
            xml += "<c r=\"" + FormatCellRef(static_cast<uint32_t>(r), static_cast<uint32_t>(c)) +
                   "\" t=\"inlineStr\"><is><t>" + xml::Escape(rows[r][c]) + "</t></is></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

}  // namespace

WorkbookStatus WriteNewXlsx(const std::string& path, const std::vector<std::vector<std::string>>& rows) {
    // Five parts: content types, the package relationship to the workbook, the workbook naming
    // Sheet1, the workbook's relationship to the sheet, and the sheet itself.
    const std::array<std::pair<const char*, std::string>, 5> parts{{
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", SheetXml(rows)},
    }};
    int err = 0;
    // ZIP_TRUNCATE replaces any existing file at path. On failure libzip gives only a code in err,
    // which becomes a message through a zip_error_t that is finalised once the message is built.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, err);
        WorkbookError failed =
            MakeError(Code::kSaveFailed, "cannot create " + path + ": " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return failed;
    }
    for (const auto& [name, text] : parts) {
        // The texts live until zip_close, which reads them.
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        // When zip_file_add fails, the source still belongs to the caller and is freed here; once
        // added, the archive owns it. The message is built before zip_discard, which frees the
        // archive that zip_strerror reads from.
        if (!source || zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            WorkbookError failed = MakeError(
                Code::kSaveFailed, std::string("cannot add ") + name + ": " + zip_strerror(archive));
            zip_discard(archive);
            return failed;
        }
    }
    // zip_close writes the file. If it fails, the archive stays open, so it is discarded after its
    // error text is taken.
    if (zip_close(archive) != 0) {
        WorkbookError failed =
            MakeError(Code::kSaveFailed, "cannot write " + path + ": " + zip_strerror(archive));
        zip_discard(archive);
        return failed;
    }
    return Done{};
}

}  // namespace tvk
